#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrun::host {

/// Runs bridge commands off the main thread, so a command that waits never blocks the window.
class WorkerPool {
  public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();

    void post(std::function<void()> task);

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace kestrun::host
