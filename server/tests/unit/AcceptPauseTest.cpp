/*
 * Checks how failed accepts are classified, how the wait after them grows, and how file
 * descriptors are reserved near the process's limit. The reserve test runs in a child process,
 * since it lowers the limit and uses up the descriptors, and reports through its exit code. The
 * last test raises the soft limit of the test process itself and leaves it there.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "ops/AcceptPause.hpp"
#include "ops/DescriptorLimit.hpp"

using kestrun::ops::AcceptFailure;
using kestrun::ops::AcceptPause;
using namespace std::chrono_literals;

TEST(AcceptPause, TellsFailuresOfOneConnectionFromShortagesAndTheUnknown) {
    struct Case {
        int error;
        AcceptFailure failure;
    };
    // Zero and errors outside both groups must come out as `Unexpected`.
    const std::vector<Case> cases = {
        {EMFILE, AcceptFailure::OutOfResources},       {ENFILE, AcceptFailure::OutOfResources},
        {ENOBUFS, AcceptFailure::OutOfResources},      {ENOMEM, AcceptFailure::OutOfResources},
        {ECONNABORTED, AcceptFailure::ThisConnection}, {EPROTO, AcceptFailure::ThisConnection},
        {EPERM, AcceptFailure::ThisConnection},        {EINTR, AcceptFailure::ThisConnection},
        {EHOSTUNREACH, AcceptFailure::ThisConnection}, {EBADF, AcceptFailure::Unexpected},
        {EINVAL, AcceptFailure::Unexpected},           {0, AcceptFailure::Unexpected},
    };
    for (const auto& c : cases) EXPECT_EQ(kestrun::ops::classifyAcceptFailure(c.error), c.failure) << c.error;
}

TEST(AcceptPause, WaitsGrowFromFiftyMillisecondsToOneSecondAndStartOverAfterASuccess) {
    AcceptPause pause;
    std::vector<std::chrono::milliseconds> waits;
    for (int i = 0; i < 8; ++i) waits.push_back(pause.next());
    // Each wait doubles; the sixth would be 1600 ms and is held at 1000 ms.
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{50ms, 100ms, 200ms, 400ms, 800ms, 1000ms, 1000ms,
                                                             1000ms}));
    pause.succeeded();
    EXPECT_EQ(pause.next(), 50ms);
}

TEST(DescriptorLimit, ReserveIsASixteenthOfTheLimitWithinBounds) {
    struct Case {
        std::uint64_t limit;
        std::size_t reserve;
    };
    // 200 / 16 rounds down to 12 and 1024 / 16 is 64. 50 / 16 gives 3, which is lifted to 4, and
    // the largest case gives 65536, which is cut to 64.
    const std::vector<Case> cases = {{0, 4}, {50, 4}, {200, 12}, {1024, 64}, {1'048'576, 64}};
    for (const auto& c : cases) EXPECT_EQ(kestrun::ops::descriptorReserveFor(c.limit), c.reserve) << c.limit;
}

namespace {

// In a process of its own near its descriptor limit: the reserve holds what is free, leaves it to others
// when released, and is whole again only once enough are free. Exits 0 when everything held.
[[noreturn]] void reserveNearTheLimit() {
    // A low limit keeps the filling below to at most 64 opens.
    rlimit low{64, 64};
    if (setrlimit(RLIMIT_NOFILE, &low) != 0) std::_Exit(10);
    std::vector<int> filler;
    // The failed open ends the loop without being stored, so `errno` still tells why on the next
    // line.
    for (int descriptor; (descriptor = ::open("/dev/null", O_RDONLY)) >= 0;) filler.push_back(descriptor);
    // Each check exits with a code of its own, so the failing step can be told from outside.
    if (errno != EMFILE || filler.size() < 8) std::_Exit(11);
    // Leaves two free, fewer than the four asked for, so the reserve can fill only in part.
    for (int i = 0; i < 2; ++i) {
        ::close(filler.back());
        filler.pop_back();
    }
    kestrun::ops::DescriptorReserve reserve(4);
    if (reserve.held() != 2 || reserve.refill()) std::_Exit(12);
    if (::open("/dev/null", O_RDONLY) >= 0) std::_Exit(13);  // the reserve holds the last ones
    reserve.release();
    int other = ::open("/dev/null", O_RDONLY);
    if (other < 0) std::_Exit(14);  // released, they are there for other work
    ::close(other);
    for (int i = 0; i < 2; ++i) {
        ::close(filler.back());
        filler.pop_back();
    }
    // The two released earlier and the two just closed make up the four.
    if (!reserve.refill() || reserve.held() != 4) std::_Exit(15);
    std::_Exit(0);
}

}  // namespace

TEST(DescriptorLimit, ReserveHoldsTheLastDescriptorsAndGivesThemUpWhenReleased) {
    EXPECT_EXIT(reserveNearTheLimit(), ::testing::ExitedWithCode(0), "");
}

TEST(DescriptorLimit, RaisingLeavesTheSoftLimitAtTheHardOne) {
    auto limit = kestrun::ops::raiseDescriptorLimit();
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(limit.soft, now.rlim_cur);
    EXPECT_EQ(limit.hard, now.rlim_max);
    EXPECT_EQ(now.rlim_cur, now.rlim_max);
    // Equal when the soft limit was at the hard one from the start.
    EXPECT_LE(limit.before, limit.soft);
}
