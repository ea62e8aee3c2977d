/*
 * Raises the soft descriptor limit to the hard one and holds spare descriptors on /dev/null. A
 * failing getrlimit leaves the result all zeros, and a failing setrlimit leaves soft equal to
 * before. The reserve owns its descriptors and closes them in release, which the destructor also
 * calls.
 */
#include "ops/DescriptorLimit.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace kestrun::ops {

DescriptorLimit raiseDescriptorLimit() {
    DescriptorLimit limit;
    rlimit current{};
    if (getrlimit(RLIMIT_NOFILE, &current) != 0) return limit;
    limit.before = limit.soft = current.rlim_cur;
    limit.hard = current.rlim_max;
    if (current.rlim_cur < current.rlim_max) {
        rlimit raised = current;
        raised.rlim_cur = current.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit.soft = raised.rlim_cur;
    }
    return limit;
}

std::size_t descriptorReserveFor(std::uint64_t limit) {
    // A limit of 1024 gives 64, 320 gives 20, and 32 gives 4 instead of 2.
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(limit / 16, 4, 64));
}

DescriptorReserve::DescriptorReserve(std::size_t size) : size_(size) {
    held_.reserve(size);
    refill();
}

DescriptorReserve::~DescriptorReserve() { release(); }

void DescriptorReserve::release() {
    for (int descriptor : held_) ::close(descriptor);
    held_.clear();
}

bool DescriptorReserve::refill() {
    while (held_.size() < size_) {
        int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // What was opened so far stays held, so a later call opens only the rest.
        if (descriptor < 0) return false;
        held_.push_back(descriptor);
    }
    return true;
}

}  // namespace kestrun::ops
