#pragma once

#include <optional>
#include <string>

namespace kestrun::config {

// How many threads and database connections the server uses when the settings leave them at 0.
struct ThreadCounts {
    unsigned io_threads = 1;
    unsigned worker_threads = 4;
    unsigned database_pool = 4;
};

// Derived from the processors the process may run on, and bounded: a machine with many cores gets no
// more network threads than help, and no more database connections than a shared PostgreSQL can give
// every node of a cluster.
ThreadCounts defaultThreadCounts(unsigned processors);

// The processors of a cgroup's "cpu.max" line ("max 100000" or "<quota> <period>"), rounded up; nothing
// when the cgroup sets no limit or the line is not of that form.
std::optional<unsigned> cpuQuotaProcessors(const std::string& cpuMax);

// The processors this process may run on: its CPU affinity (taskset, cpusets), lowered by the quota of its
// cgroup (a container limit); at least 1.
unsigned usableProcessors();

}  // namespace kestrun::config
