#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// What a server holds for clients that have not taken it yet, counted in bytes as well as messages: a client
// that does not read may make one connection hold only so much, and all of them together only so much more.
namespace kestrun::http {

// The bytes all connections together may hold unsent. Thread-safe.
class OutputBudget {
  public:
    explicit OutputBudget(std::size_t limit) : limit_(limit) {}
    OutputBudget(const OutputBudget&) = delete;
    OutputBudget& operator=(const OutputBudget&) = delete;

    // Takes `bytes` from the budget; false, taking nothing, when that would pass the limit.
    bool take(std::size_t bytes);
    void giveBack(std::size_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }
    std::size_t used() const { return used_.load(std::memory_order_relaxed); }
    std::size_t limit() const { return limit_; }

  private:
    const std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

struct OutputLimits {
    std::size_t messages = 1024;
    std::size_t bytes = 4 * 1024 * 1024;
};

// One connection's unsent output: the messages waiting for the writer and those the writer took and has not
// finished, each counted against the connection's limits and the shared budget until it is written or given
// up. Not thread-safe, except for `bytes()`; its owner holds a lock around the rest.
class OutputQueue {
  public:
    using Text = std::shared_ptr<const std::string>;
    enum class Verdict {
        Queued,
        OverConnection,  // the connection would hold more than its limits allow
        OverTotal,       // the connection may hold it, but all of them together would hold too much
    };

    OutputQueue(OutputLimits limits, OutputBudget& budget) : limits_(limits), budget_(budget) {}
    ~OutputQueue();
    OutputQueue(const OutputQueue&) = delete;
    OutputQueue& operator=(const OutputQueue&) = delete;

    // A message larger than the connection's byte limit is still taken when nothing else is unsent, so that
    // one large answer reaches a client that reads.
    Verdict push(Text text);
    // For a kind of message of which only the newest counts (the history of what the connection follows):
    // one of its kind that still waits for the writer is dropped first, so the client gets the newest only.
    Verdict pushLatest(Text text);
    // Hands every waiting message to the writer; they stay counted until `finished`.
    void takeAll(std::vector<Text>& batch);
    // The writer wrote a message it took, or gave it up.
    void finished(const std::string& text);
    // Gives up every waiting message and answers them, for the caller to free outside its lock. The ones
    // the writer holds stay counted until `finished`.
    std::vector<Text> dropWaiting();

    // Whether the newest latest-only message is still unsent: waiting or taken and not yet written.
    bool latestUnsent() const { return latest_ != nullptr; }
    bool waiting() const { return !waiting_.empty(); }
    std::size_t messages() const { return messages_; }
    std::size_t bytes() const { return bytes_.load(std::memory_order_relaxed); }

  private:
    Verdict admit(std::size_t size);
    void forget(const std::string& text);

    const OutputLimits limits_;
    OutputBudget& budget_;
    std::vector<Text> waiting_;
    const std::string* latest_ = nullptr;  // the newest latest-only message while it is unsent
    bool latestWaiting_ = false;           // and it is still in `waiting_`
    std::size_t messages_ = 0;
    std::atomic<std::size_t> bytes_{0};
};

}  // namespace kestrun::http
