#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrun::ops {

// The process's limit on open descriptors (RLIMIT_NOFILE) before and after raising it.
struct DescriptorLimit {
    std::uint64_t before = 0;  // the soft limit the process was started with
    std::uint64_t soft = 0;    // the soft limit now in force
    std::uint64_t hard = 0;
    bool raised() const { return soft > before; }
};

// Raises the soft limit to the hard one: every connection holds a descriptor, and the limit a shell hands
// down (often 1024) is far below what a server is allowed.
DescriptorLimit raiseDescriptorLimit();

// How many descriptors to keep in reserve for the database, files and health checks when connections take
// all others: a sixteenth of the limit, at least 4 and at most 64.
std::size_t descriptorReserveFor(std::uint64_t limit);

// Descriptors held open on /dev/null as a reserve. While the accept loop finds no descriptor for a new
// connection it releases them, so that what serves the connections already open still finds some; it
// accepts again only once it could take them all back, that is while at least that many are free.
class DescriptorReserve {
  public:
    explicit DescriptorReserve(std::size_t size);
    ~DescriptorReserve();
    DescriptorReserve(const DescriptorReserve&) = delete;
    DescriptorReserve& operator=(const DescriptorReserve&) = delete;

    void release();
    // Takes back what is missing; true when the whole reserve is held again.
    bool refill();
    std::size_t held() const { return held_.size(); }
    std::size_t size() const { return size_; }

  private:
    std::size_t size_;
    std::vector<int> held_;
};

}  // namespace kestrun::ops
