/*
 * Runs each pass with the mutex released, so `stop()` can set the flag meanwhile, then waits for
 * the interval or until that flag ends the wait.
 */
#include "core/UpdateLoop.hpp"

namespace kestrun::host {

void UpdateLoop::start() {
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            lock.unlock();
            pass_();
            lock.lock();
            wake_.wait_for(lock, interval_, [this] { return stopping_; });
        }
    });
}

void UpdateLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

}  // namespace kestrun::host
