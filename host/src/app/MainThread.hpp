#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace kestrun::host {

/// Hands work from worker threads to the GTK main loop, in the order it was posted (events reach the page
/// in the order they were sent).
class MainThread {
  public:
    void post(std::function<void()> task);

  private:
    static int drain(void* self);
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool scheduled_ = false;
};

}  // namespace kestrun::host
