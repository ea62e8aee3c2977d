#include "ops/PeriodicTask.hpp"

namespace kestrun::ops {

PeriodicTask::PeriodicTask(std::chrono::milliseconds interval, std::function<void()> work)
    : thread_([this, interval, work = std::move(work)](std::stop_token stop) {
          while (!stop.stop_requested()) {
              {
                  std::unique_lock lock(mutex_);
                  // Wakes early only when a stop is requested.
                  wake_.wait_for(lock, stop, interval, [] { return false; });
              }
              if (!stop.stop_requested()) work();
          }
      }) {}

// The thread, the last member, is stopped and joined before the mutex and the condition go.
PeriodicTask::~PeriodicTask() = default;

}  // namespace kestrun::ops
