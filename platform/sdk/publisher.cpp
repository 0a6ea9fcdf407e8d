/*
 * Holds the placement, level and subscriber lists of a show request behind one mutex, so that
 * setters, getters and notices can be used from different threads. Firing copies the matching list
 * under the lock and then calls the handlers in the order they subscribed.
 */
#include "platform/sdk/publisher.h"

namespace sdk {

void ShowRequest::SetPlacement(std::string_view placement) {
    std::lock_guard lock(mutex_);
    placement_.assign(placement);
}
void ShowRequest::SetLevel(std::int32_t level) {
    std::lock_guard lock(mutex_);
    level_ = level;
}
// Returns a copy, since another thread may reassign the text as soon as the lock is released.
std::string ShowRequest::Placement() const {
    std::lock_guard lock(mutex_);
    return placement_;
}
std::int32_t ShowRequest::Level() const {
    std::lock_guard lock(mutex_);
    return level_;
}

void ShowRequest::OnDisplayed(UnitHandler h) { std::lock_guard lock(mutex_); displayed_.push_back(std::move(h)); }
void ShowRequest::OnHidden(UnitHandler h) { std::lock_guard lock(mutex_); hidden_.push_back(std::move(h)); }
void ShowRequest::OnFailed(UnitHandler h) { std::lock_guard lock(mutex_); failed_.push_back(std::move(h)); }
void ShowRequest::OnRewardReceived(RewardHandler h) { std::lock_guard lock(mutex_); rewarded_.push_back(std::move(h)); }

// Subscribers run outside the lock, over a copy: one may subscribe or fire again.
template <class H>
std::vector<H> ShowRequest::Copy(const std::vector<H>& list) const {
    std::lock_guard lock(mutex_);
    return list;
}

// A handler added while this loop runs is not in the copy, so it first hears the next notice.
// Empty handlers are skipped.
void ShowRequest::FireDisplayed(const std::string& id) const { for (auto& h : Copy(displayed_)) if (h) h(id); }
void ShowRequest::FireHidden(const std::string& id) const { for (auto& h : Copy(hidden_)) if (h) h(id); }
void ShowRequest::FireFailed(const std::string& id) const { for (auto& h : Copy(failed_)) if (h) h(id); }
void ShowRequest::FireRewardReceived(const std::string& id, const AdReward& r) const {
    for (auto& h : Copy(rewarded_)) if (h) h(id, r);
}

}  // namespace sdk
