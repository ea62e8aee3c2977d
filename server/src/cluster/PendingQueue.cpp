/*
 * Holds commands in order of age and keeps `bytes_` equal to the sum of the entries' sizes. It
 * takes no lock; `RedisBus` calls it under `queueMutex_`.
 */
#include "cluster/PendingQueue.hpp"

#include <iterator>

namespace kestrun::cluster {

std::size_t PendingQueue::push(Command command, Clock::time_point now) {
    std::size_t size = 0;
    // Measured before the move below, which leaves the command's contents unspecified.
    for (const auto& argument : command) size += argument.size();
    bytes_ += size;
    entries_.push_back({std::move(command), now, size});
    return trim();
}

std::size_t PendingQueue::putBack(std::vector<Entry> batch) {
    for (const auto& entry : batch) bytes_ += entry.bytes;
    // Taken 1, 2 and newly queued 3 become 1, 2, 3. Entries keep their original time, so a retry
    // does not extend their age.
    entries_.insert(entries_.begin(), std::make_move_iterator(batch.begin()),
                    std::make_move_iterator(batch.end()));
    return trim();
}

std::vector<PendingQueue::Entry> PendingQueue::takeAll() {
    std::vector<Entry> taken(std::make_move_iterator(entries_.begin()),
                             std::make_move_iterator(entries_.end()));
    // Moving out the contents leaves hollow entries behind, which must go.
    entries_.clear();
    bytes_ = 0;
    return taken;
}

std::size_t PendingQueue::dropExpired(Clock::time_point now) {
    std::size_t dropped = 0;
    // Stops at the first entry still young enough; one exactly at the limit stays.
    while (!entries_.empty() && now - entries_.front().queued > limits_.age) {
        bytes_ -= entries_.front().bytes;
        entries_.pop_front();
        ++dropped;
    }
    return dropped;
}

// The newest is kept even when it alone is over the byte limit: a message is refused by Redis, not here.
std::size_t PendingQueue::trim() {
    std::size_t dropped = 0;
    while (entries_.size() > 1 && (entries_.size() > limits_.messages || bytes_ > limits_.bytes)) {
        bytes_ -= entries_.front().bytes;
        entries_.pop_front();
        ++dropped;
    }
    return dropped;
}

}  // namespace kestrun::cluster
