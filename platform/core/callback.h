#pragma once
// Callbacks and multicast callback lists with value semantics.
//
// A `Callback` binds an object and a member function (or a free function). Two callbacks
// compare equal when they bind the same object and the same member. When the bound object
// is an engine Object that has been destroyed, invoking the callback does nothing.
//
// A `MulticastDelegate`:
//   - `Add` appends (the same callback twice holds two entries);
//   - `Remove` takes out the LAST matching entry; removing an absent one changes nothing;
//   - `Invoke` runs the entries in order over the list as it stood when the run began:
//     entries added or removed during the run only change later runs;
//   - a bool-returning list answers with the last entry's result (false when empty).
#include <array>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/block_pool.h"
#include "platform/core/object.h"

namespace eng {

template <class Sig>
class Callback;

template <class R, class... Args>
class Callback<R(Args...)> {
public:
    using Thunk = R (*)(void*, Args...);

    Callback() = default;

    // Binds obj->*Method. Usage: Callback<void(int)>::Bind<&Foo::OnValue>(this).
    template <auto Method, class C>
    static Callback Bind(C* obj) {
        Callback c;
        c.target_ = obj;
        c.thunk_ = [](void* o, Args... a) -> R { return (static_cast<C*>(o)->*Method)(std::forward<Args>(a)...); };
        if constexpr (std::is_base_of_v<Object, C>) c.owner_ = obj ? static_cast<Object*>(obj)->Id() : ObjectId{};
        return c;
    }

    // A free function.
    static Callback From(R (*fn)(Args...)) {
        Callback c;
        c.target_ = reinterpret_cast<void*>(fn);
        c.thunk_ = [](void* f, Args... a) -> R { return reinterpret_cast<R (*)(Args...)>(f)(std::forward<Args>(a)...); };
        return c;
    }

    // Any callable, held by a shared copy; equal only to copies of this callback.
    template <class F>
    static Callback Lambda(F&& f) {
        auto holder = std::make_shared<std::decay_t<F>>(std::forward<F>(f));
        Callback c;
        c.target_ = holder.get();
        c.keep_ = holder;
        c.thunk_ = [](void* o, Args... a) -> R { return (*static_cast<std::decay_t<F>*>(o))(std::forward<Args>(a)...); };
        return c;
    }

    explicit operator bool() const { return thunk_ != nullptr; }
    bool operator==(const Callback& o) const { return target_ == o.target_ && thunk_ == o.thunk_; }

    // False when the bound engine object has been destroyed.
    [[nodiscard]] bool Alive() const { return thunk_ && (!owner_ || ObjectTable::Alive(owner_)); }

    R operator()(Args... a) const {
        if (!Alive()) {
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        return thunk_(target_, std::forward<Args>(a)...);
    }

private:
    void* target_ = nullptr;
    Thunk thunk_ = nullptr;
    ObjectId owner_{};
    std::shared_ptr<void> keep_;
};

template <class Sig>
class MulticastDelegate;

template <class R, class... Args>
class MulticastDelegate<R(Args...)> {
public:
    using CallbackType = Callback<R(Args...)>;

    void Add(const CallbackType& c) {
        if (c) entries_.push_back(c);
    }
    void Remove(const CallbackType& c) {
        for (std::size_t i = entries_.size(); i-- > 0;) {
            if (entries_[i] == c) {
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }
    MulticastDelegate& operator+=(const CallbackType& c) { Add(c); return *this; }
    MulticastDelegate& operator-=(const CallbackType& c) { Remove(c); return *this; }

    [[nodiscard]] bool Empty() const { return entries_.empty(); }
    std::size_t Count() const { return entries_.size(); }
    void Clear() { entries_.clear(); }
    void Reserve(std::size_t n) { entries_.reserve(n); }
    [[nodiscard]] bool Contains(const CallbackType& c) const {
        for (const auto& e : entries_) if (e == c) return true;
        return false;
    }

    // Runs over a snapshot. Up to kInline entries the snapshot lives on the stack.
    R Invoke(Args... a) const {
        const std::size_t n = entries_.size();
        if (n == 0) {
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        if (n <= kInline) {
            std::array<CallbackType, kInline> snap;
            for (std::size_t i = 0; i < n; ++i) snap[i] = entries_[i];
            return Run(snap.data(), n, a...);
        }
        std::vector<CallbackType> snap(entries_.begin(), entries_.end());
        return Run(snap.data(), n, a...);
    }
    R operator()(Args... a) const { return Invoke(a...); }

private:
    static constexpr std::size_t kInline = 32;

    static R Run(const CallbackType* list, std::size_t n, Args&... a) {
        if constexpr (std::is_void_v<R>) {
            for (std::size_t i = 0; i < n; ++i) list[i](a...);
        } else {
            R result{};
            for (std::size_t i = 0; i < n; ++i) result = list[i](a...);
            return result;
        }
    }

    pool::List<CallbackType> entries_;
};

}  // namespace eng
