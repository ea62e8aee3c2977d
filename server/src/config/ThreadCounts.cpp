#include "config/ThreadCounts.hpp"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

namespace kestrun::config {
namespace {

// More network threads than this only add switching; the workers wait on the database and on outside
// HTTP (link previews, mail), so they may be several per processor.
constexpr unsigned kMaxIoThreads = 16;
constexpr unsigned kWorkersPerProcessor = 4;
constexpr unsigned kMaxWorkerThreads = 64;
// PostgreSQL's default of 100 connections then holds five nodes and the operator commands.
constexpr unsigned kMaxDatabasePool = 16;

std::optional<unsigned long long> number(std::string_view text) {
    unsigned long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

unsigned affinityProcessors() {
    // Large enough for any machine; the kernel refuses a set smaller than its own.
    constexpr int kMaxCpus = 8192;
    cpu_set_t* set = CPU_ALLOC(kMaxCpus);
    if (set == nullptr) return 0;
    std::size_t size = CPU_ALLOC_SIZE(kMaxCpus);
    CPU_ZERO_S(size, set);
    unsigned count = sched_getaffinity(0, size, set) == 0 ? static_cast<unsigned>(CPU_COUNT_S(size, set)) : 0;
    CPU_FREE(set);
    return count;
}

}  // namespace

ThreadCounts defaultThreadCounts(unsigned processors) {
    processors = std::clamp(processors, 1u, kMaxWorkerThreads);
    ThreadCounts counts;
    counts.io_threads = std::min(processors, kMaxIoThreads);
    counts.worker_threads = std::min(kWorkersPerProcessor * processors, kMaxWorkerThreads);
    counts.database_pool = std::min(counts.worker_threads, kMaxDatabasePool);
    return counts;
}

std::optional<unsigned> cpuQuotaProcessors(const std::string& cpuMax) {
    std::istringstream line(cpuMax);
    std::string quotaText, periodText, rest;
    if (!(line >> quotaText >> periodText) || (line >> rest)) return std::nullopt;
    auto quota = number(quotaText);
    auto period = number(periodText);
    if (!quota || !period || *period == 0 || *quota == 0) return std::nullopt;
    return static_cast<unsigned>(std::min<unsigned long long>((*quota + *period - 1) / *period, 1u << 20));
}

unsigned usableProcessors() {
    unsigned processors = affinityProcessors();
    if (processors == 0) processors = std::thread::hardware_concurrency();
    std::ifstream cpuMax("/sys/fs/cgroup/cpu.max");
    std::string line;
    if (cpuMax && std::getline(cpuMax, line)) {
        if (auto quota = cpuQuotaProcessors(line); quota && (processors == 0 || *quota < processors))
            processors = *quota;
    }
    return std::max(1u, processors);
}

}  // namespace kestrun::config
