/*
 * Counts frames in a ring of ten slices, where slice n lives in slot n % 10 and is reset when a
 * newer number claims it. Slices are not cleared by time passing, so the sums skip those whose
 * number has fallen out of the window.
 */
#include "gateway/FrameRate.hpp"

#include <algorithm>

namespace kestrun::gateway {

FrameRate::FrameRate(int most, std::chrono::milliseconds window, Clock::time_point start)
    : most_(most),
      sliceLength_(std::max<Clock::duration>(window / kSlices, std::chrono::milliseconds(1))),
      start_(start) {}

// Clamped at 0, since a time before the start would otherwise give a negative slot index.
std::int64_t FrameRate::sliceNumber(Clock::time_point now) const {
    return std::max<std::int64_t>(0, (now - start_) / sliceLength_);
}

FrameRate::Slice& FrameRate::sliceAt(std::int64_t number) {
    Slice& slice = slices_[static_cast<std::size_t>(number % kSlices)];
    if (slice.number != number) slice = Slice{number, 0, 0};  // an older tenth has left the window
    return slice;
}

int FrameRate::admittedWithin(std::int64_t current) const {
    int sum = 0;
    for (const auto& slice : slices_) {
        if (slice.number > current - kSlices) sum += slice.admitted;
    }
    return sum;
}

int FrameRate::sentWithin(std::int64_t current) const {
    int sum = 0;
    for (const auto& slice : slices_) {
        if (slice.number > current - kSlices) sum += slice.sent;
    }
    return sum;
}

FrameRate::Verdict FrameRate::count(Clock::time_point now) {
    if (most_ <= 0) return Verdict::Admitted;
    std::int64_t current = sliceNumber(now);
    Slice& slice = sliceAt(current);
    ++slice.sent;
    if (admittedWithin(current) < most_) {
        ++slice.admitted;
        return Verdict::Admitted;
    }
    // With `most` at 5, frames 1 to 5 are admitted, 6 to 9 refused, and the 10th within the window
    // floods.
    return sentWithin(current) >= 2 * most_ ? Verdict::Flooding : Verdict::Refused;
}

std::chrono::milliseconds FrameRate::untilFewer(Clock::time_point now) const {
    std::int64_t current = sliceNumber(now);
    std::int64_t oldest = -1;
    for (const auto& slice : slices_) {
        if (slice.admitted > 0 && slice.number > current - kSlices && (oldest < 0 || slice.number < oldest))
            oldest = slice.number;
    }
    if (oldest < 0) return std::chrono::milliseconds(0);
    // With one-second slices, slice 3 leaves at second 13; asked at 12.4 s, the answer is 600 ms.
    Clock::time_point leaves = start_ + (oldest + kSlices) * sliceLength_;
    return std::chrono::ceil<std::chrono::milliseconds>(std::max(leaves - now, Clock::duration::zero()));
}

}  // namespace kestrun::gateway
