/*
 * Draws rising numbers from the clock and one atomic shared by all threads of the process.
 */
#include "store/Sequence.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace kestrun::store {

long long nextSequence() {
    static std::atomic<long long> last{0};
    long long now = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    long long previous = last.load();
    long long next;
    // A failed exchange reloads previous, so next is computed afresh. With last at 105 and the
    // clock at 100, the caller gets 106.
    do {
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

}  // namespace kestrun::store
