#pragma once

#include <mutex>
#include <optional>
#include <utility>

namespace kestrun::host {

/// Nothing or one value, behind its own lock. The lock is held only inside these calls, so no caller can
/// hold two slots' locks at once.
template <typename T>
class LockedSlot {
  public:
    /// Stores `value` and hands back what the slot held before.
    std::optional<T> put(T value) {
        std::lock_guard lock(mutex_);
        std::optional<T> previous = std::move(value_);
        value_ = std::move(value);
        return previous;
    }

    /// Empties the slot and hands back what it held.
    std::optional<T> take() {
        std::lock_guard lock(mutex_);
        std::optional<T> taken = std::move(value_);
        value_.reset();
        return taken;
    }

    bool empty() const {
        std::lock_guard lock(mutex_);
        return !value_.has_value();
    }

    /// Runs `action` on the slot's content with the lock held; the action may change or empty it.
    template <typename Action>
    auto modify(Action&& action) {
        std::lock_guard lock(mutex_);
        return action(value_);
    }

  private:
    mutable std::mutex mutex_;
    std::optional<T> value_;
};

}  // namespace kestrun::host
