#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace kestrun::gateway {

// The frames one connection sent within a sliding window, counted in tenths of the window so that a
// connection keeps a few counters and no list of times. Up to `most` frames within the window are admitted;
// the frames past them are refused, and a connection that sends twice as many within the window floods.
// Used by one connection's frames, which arrive one at a time: not thread-safe.
class FrameRate {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Verdict { Admitted, Refused, Flooding };

    // A `most` of 0 admits everything.
    FrameRate(int most, std::chrono::milliseconds window, Clock::time_point start = Clock::now());

    // Counts one frame arriving at `now`.
    Verdict count(Clock::time_point now);
    // How long from `now` until an admitted frame leaves the window; zero when none is in it.
    std::chrono::milliseconds untilFewer(Clock::time_point now) const;

  private:
    static constexpr int kSlices = 10;
    struct Slice {
        std::int64_t number = -1;  // which tenth since `start_` it counts; -1: none yet
        int admitted = 0;
        int sent = 0;  // admitted and refused
    };
    std::int64_t sliceNumber(Clock::time_point now) const;
    Slice& sliceAt(std::int64_t number);
    // Sums of the slices still in the window when the slice `current` runs.
    int admittedWithin(std::int64_t current) const;
    int sentWithin(std::int64_t current) const;

    int most_;
    Clock::duration sliceLength_;
    Clock::time_point start_;
    std::array<Slice, kSlices> slices_{};
};

}  // namespace kestrun::gateway
