#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kestrun::host {

/// Runs a pass at once and then one per interval on its own thread, until `stop()`. Never two passes at once.
class UpdateLoop {
  public:
    UpdateLoop(std::function<void()> pass, std::chrono::seconds interval)
        : pass_(std::move(pass)), interval_(interval) {}
    ~UpdateLoop() { stop(); }

    void start();
    /// Wakes a sleeping loop and waits for a running pass to end.
    void stop();

  private:
    std::function<void()> pass_;
    std::chrono::seconds interval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kestrun::host
