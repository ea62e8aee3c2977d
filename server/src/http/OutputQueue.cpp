/*
 * Counts unsent messages against one connection's limits and the budget all connections share. A
 * message is admitted before it is stored and leaves the count through forget(), whether written,
 * superseded or dropped; takeAll() moves messages without uncounting them. The destructor gives
 * back what is still counted.
 */
#include "http/OutputQueue.hpp"

#include <algorithm>

namespace kestrun::http {

bool OutputBudget::take(std::size_t bytes) {
    std::size_t used = used_.load(std::memory_order_relaxed);
    do {
        // Written without adding, which could overflow; the first test keeps the subtraction from
        // wrapping. With limit 100 and 70 used, 40 is refused (70 > 60) and 30 fits.
        if (bytes > limit_ || used > limit_ - bytes) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

OutputQueue::~OutputQueue() { budget_.giveBack(bytes()); }

OutputQueue::Verdict OutputQueue::admit(std::size_t size) {
    if (messages_ >= limits_.messages) return Verdict::OverConnection;
    if (messages_ > 0 && bytes() + size > limits_.bytes) return Verdict::OverConnection;
    // Asked last, so a message refused by the connection's own limits has taken nothing from the
    // budget.
    if (!budget_.take(size)) return Verdict::OverTotal;
    ++messages_;
    bytes_.fetch_add(size, std::memory_order_relaxed);
    return Verdict::Queued;
}

OutputQueue::Verdict OutputQueue::push(Text text) {
    Verdict verdict = admit(text->size());
    if (verdict == Verdict::Queued) waiting_.push_back(std::move(text));
    return verdict;
}

OutputQueue::Verdict OutputQueue::pushLatest(Text text) {
    // The old message goes before the new one is admitted, so its room is free for it. If the new
    // one is refused all the same, neither is queued.
    if (latestWaiting_) {
        auto superseded = std::find_if(waiting_.begin(), waiting_.end(),
                                       [this](const Text& entry) { return entry.get() == latest_; });
        Text dropped = std::move(*superseded);
        waiting_.erase(superseded);
        forget(*dropped);
    }
    const std::string* newest = text.get();
    Verdict verdict = push(std::move(text));
    if (verdict == Verdict::Queued) {
        latest_ = newest;
        latestWaiting_ = true;
    }
    return verdict;
}

void OutputQueue::takeAll(std::vector<Text>& batch) {
    batch.swap(waiting_);
    waiting_.clear();
    latestWaiting_ = false;
}

void OutputQueue::finished(const std::string& text) { forget(text); }

std::vector<OutputQueue::Text> OutputQueue::dropWaiting() {
    std::vector<Text> dropped;
    dropped.swap(waiting_);
    for (const auto& text : dropped) forget(*text);
    return dropped;
}

void OutputQueue::forget(const std::string& text) {
    --messages_;
    bytes_.fetch_sub(text.size(), std::memory_order_relaxed);
    budget_.giveBack(text.size());
    // Compares addresses, not text. When a newer message took over `latest_` while the writer held
    // the older one, finishing the older one leaves the mark alone.
    if (&text == latest_) {
        latest_ = nullptr;
        latestWaiting_ = false;
    }
}

}  // namespace kestrun::http
