/*
 * Collects tasks from other threads under a lock and runs them in batches from one GLib idle
 * callback, scheduled only when none is waiting.
 */
#include "app/MainThread.hpp"

#include <glib.h>

namespace kestrun::host {

void MainThread::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (!scheduled_) {
        scheduled_ = true;
        g_idle_add_full(G_PRIORITY_DEFAULT, &MainThread::drain, this, nullptr);
    }
}

int MainThread::drain(void* self) {
    auto* thread = static_cast<MainThread*>(self);
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(thread->mutex_);
        // Taking the whole queue lets tasks run without the lock, so a task may itself call
        // post().
        batch.swap(thread->tasks_);
        thread->scheduled_ = false;
    }
    for (auto& task : batch) task();
    return G_SOURCE_REMOVE;
}

}  // namespace kestrun::host
