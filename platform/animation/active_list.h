#pragma once
// The components a frame system drives, in activation order.
//
// Each component keeps its place in an ActiveListSlot (declare
// `friend class eng::ActiveList<T>;` and a member `ActiveListSlot activeSlot_;`), so
// removal is O(1). Entries added during a walk are walked from the next one; entries
// removed during a walk are skipped and compacted after it. The list stores handles, so
// an entry whose component died without leaving is skipped, never dereferenced.
#include <cstdint>
#include <vector>

#include "platform/core/object.h"

namespace eng {

struct ActiveListSlot {
    std::uint32_t index = 0;  // position + 1; 0: in no list
    std::uint32_t list = 0;   // which list it is in
};

template <class T>
class ActiveList {
public:
    explicit ActiveList(std::size_t reserve = 64) : id_(NextId()) { items_.reserve(reserve); }

    void Add(T& item) {
        ActiveListSlot& s = item.activeSlot_;
        if (s.index != 0 && s.list == id_) return;
        items_.push_back(Ref<T>(&item));
        s.index = static_cast<std::uint32_t>(items_.size());
        s.list = id_;
        ++count_;
    }
    void Remove(T& item) {
        ActiveListSlot& s = item.activeSlot_;
        if (s.index == 0 || s.list != id_) return;
        std::size_t i = s.index - 1;
        s.index = 0;
        if (i >= items_.size() || items_[i].Raw() != &item) return;
        items_[i].Reset();
        --count_;
        if (walking_) dirty_ = true;
        else Compact();
    }
    template <class F>
    void ForEach(F&& f) {
        walking_ = true;
        for (std::size_t i = 0, n = items_.size(); i < n; ++i)
            if (T* t = items_[i].Get()) f(*t);
        walking_ = false;
        if (dirty_) {
            dirty_ = false;
            Compact();
        }
    }
    std::size_t Count() const { return count_; }

private:
    static std::uint32_t NextId() {
        static std::uint32_t next = 0;
        return ++next;
    }
    void Compact() {
        std::size_t w = 0;
        for (std::size_t r = 0; r < items_.size(); ++r) {
            T* p = items_[r].Get();
            if (!p) continue;
            items_[w] = items_[r];
            p->activeSlot_.index = static_cast<std::uint32_t>(w + 1);
            ++w;
        }
        items_.resize(w);
    }

    std::vector<Ref<T>> items_;
    std::size_t count_ = 0;
    std::uint32_t id_;
    bool walking_ = false;
    bool dirty_ = false;
};

}  // namespace eng
