/*
 * Tests the queue of outgoing messages of one connection and the byte budget that several queues
 * share. A message is pushed, taken by the writer with takeAll and later reported as finished, and
 * it counts against the connection and the budget from the push until it is finished or dropped. A
 * push that does not fit returns a verdict naming the limit it hit and leaves the counts as they
 * were. A "latest" message may replace an older one of its kind that is still waiting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/OutputQueue.hpp"

using kestrun::http::OutputBudget;
using kestrun::http::OutputLimits;
using kestrun::http::OutputQueue;
using Verdict = OutputQueue::Verdict;

namespace {

OutputQueue::Text text(std::size_t bytes, char fill = 'x') {
    return std::make_shared<const std::string>(bytes, fill);
}

}  // namespace

TEST(OutputQueue, RefusesWhatWouldPassTheConnectionsLimits) {
    struct Case {
        const char* name;
        OutputLimits limits;
        bool writerTakesFirst;  // the first message is being written when the others come
        std::vector<std::size_t> sizes;
        std::vector<Verdict> verdicts;
    };
    // The limits are messages first, then bytes. 60 and 40 fill 100 bytes exactly, so one more
    // byte is refused. A single message of 250 bytes is accepted into an empty queue despite the
    // limit of 100, since it could otherwise never be sent, but nothing fits behind it.
    const Case cases[] = {
        {"up to the byte limit exactly",
         {10, 100},
         false,
         {60, 40, 1},
         {Verdict::Queued, Verdict::Queued, Verdict::OverConnection}},
        {"one large message alone", {10, 100}, false, {250, 1}, {Verdict::Queued, Verdict::OverConnection}},
        {"a message being written still counts",
         {10, 100},
         true,
         {60, 60},
         {Verdict::Queued, Verdict::OverConnection}},
        {"the message limit, whatever the bytes",
         {2, 1000},
         false,
         {1, 1, 1},
         {Verdict::Queued, Verdict::Queued, Verdict::OverConnection}},
    };
    for (const auto& c : cases) {
        // One mebibyte is far more than the cases use, so a refusal here comes from the
        // connection's own limits and not from the total.
        OutputBudget budget(1 << 20);
        OutputQueue queue(c.limits, budget);
        std::vector<OutputQueue::Text> batch;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(queue.push(text(c.sizes[i])), c.verdicts[i]) << c.name << ", message " << i;
            if (i == 0 && c.writerTakesFirst) queue.takeAll(batch);
        }
        // Only accepted messages may be counted: with 60, 40 and a refused 1, both the queue and
        // the budget must stand at 100.
        std::size_t queued = 0;
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            queued += c.verdicts[i] == Verdict::Queued ? c.sizes[i] : 0;
        EXPECT_EQ(queue.bytes(), queued) << c.name;
        EXPECT_EQ(budget.used(), queued) << c.name;
    }
}

TEST(OutputQueue, CountsWhatTheWriterTookUntilItIsFinished) {
    OutputBudget budget(1000);
    OutputQueue queue({10, 500}, budget);
    ASSERT_EQ(queue.push(text(100)), Verdict::Queued);
    ASSERT_EQ(queue.push(text(30)), Verdict::Queued);
    std::vector<OutputQueue::Text> batch;
    queue.takeAll(batch);
    ASSERT_EQ(batch.size(), 2u);
    // Nothing is left for the writer to fetch, yet both messages still count, because taking a
    // message does not mean its bytes have left.
    EXPECT_FALSE(queue.waiting());
    EXPECT_EQ(queue.messages(), 2u);
    EXPECT_EQ(queue.bytes(), 130u);

    // The batch keeps the text alive while finished() reads it, so it must not be cleared before
    // this call.
    queue.finished(*batch[0]);
    EXPECT_EQ(queue.messages(), 1u);
    EXPECT_EQ(queue.bytes(), 30u);
    EXPECT_EQ(budget.used(), 30u);
    queue.finished(*batch[1]);
    EXPECT_EQ(queue.bytes(), 0u);
    EXPECT_EQ(budget.used(), 0u);
}

TEST(OutputQueue, ConnectionsShareTheTotalAndGetRoomBackAsOthersFinish) {
    OutputBudget budget(100);
    OutputQueue first({10, 80}, budget);
    OutputQueue second({10, 80}, budget);
    ASSERT_EQ(first.push(text(70)), Verdict::Queued);
    // Within its own limit, but not within what is left of the total.
    EXPECT_EQ(second.push(text(40)), Verdict::OverTotal);
    EXPECT_EQ(second.bytes(), 0u);
    EXPECT_EQ(budget.used(), 70u);

    // Dropping returns the 70 bytes to the shared budget at once, which is what makes room for the
    // same push on the other queue.
    auto dropped = first.dropWaiting();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(first.bytes(), 0u);
    EXPECT_EQ(second.push(text(40)), Verdict::Queued);
    EXPECT_EQ(budget.used(), 40u);
}

TEST(OutputQueue, ANewerLatestMessageTakesTheWaitingOnesPlace) {
    OutputBudget budget(1000);
    OutputQueue queue({10, 500}, budget);
    auto firstHistory = text(200, 'a');
    auto update = text(10, 'u');
    auto secondHistory = text(150, 'b');
    ASSERT_EQ(queue.pushLatest(firstHistory), Verdict::Queued);
    ASSERT_EQ(queue.push(update), Verdict::Queued);
    // The first history has not been taken yet, so its 200 bytes are given back and 150 are added:
    // with the update's 10 that leaves 160 bytes in two messages.
    ASSERT_EQ(queue.pushLatest(secondHistory), Verdict::Queued);
    EXPECT_TRUE(queue.latestUnsent());
    EXPECT_EQ(queue.messages(), 2u);
    EXPECT_EQ(queue.bytes(), 160u);
    EXPECT_EQ(budget.used(), 160u);

    std::vector<OutputQueue::Text> batch;
    queue.takeAll(batch);
    ASSERT_EQ(batch.size(), 2u);
    // These are shared pointers, so the comparison is by identity: the very text that was pushed
    // comes out, not an equal copy.
    EXPECT_EQ(batch[0], update);  // the newer history goes last, after what was queued before it
    EXPECT_EQ(batch[1], secondHistory);
}

TEST(OutputQueue, ALatestMessageBeingWrittenStaysAndCountsBesideTheNewerOne) {
    OutputBudget budget(1000);
    OutputQueue queue({10, 500}, budget);
    auto inFlight = text(200, 'a');
    auto newer = text(150, 'b');
    ASSERT_EQ(queue.pushLatest(inFlight), Verdict::Queued);
    std::vector<OutputQueue::Text> batch;
    queue.takeAll(batch);
    // The older message is already with the writer and cannot be withdrawn, so both count: 200 and
    // 150 make 350.
    ASSERT_EQ(queue.pushLatest(newer), Verdict::Queued);
    EXPECT_EQ(queue.bytes(), 350u);

    queue.finished(*inFlight);
    EXPECT_TRUE(queue.latestUnsent());  // the newer one still waits
    // Emptied so that the size below counts only what this call to takeAll delivers.
    batch.clear();
    queue.takeAll(batch);
    ASSERT_EQ(batch.size(), 1u);
    queue.finished(*batch[0]);
    EXPECT_FALSE(queue.latestUnsent());
    EXPECT_EQ(budget.used(), 0u);
}

TEST(OutputQueue, ALatestMessageIsUnsentUntilWrittenOrDropped) {
    OutputBudget budget(1000);
    OutputQueue queue({10, 500}, budget);
    EXPECT_FALSE(queue.latestUnsent());
    ASSERT_EQ(queue.push(text(10)), Verdict::Queued);
    EXPECT_FALSE(queue.latestUnsent());  // an ordinary message is none
    ASSERT_EQ(queue.pushLatest(text(20)), Verdict::Queued);
    EXPECT_TRUE(queue.latestUnsent());
    queue.dropWaiting();
    EXPECT_FALSE(queue.latestUnsent());
    EXPECT_EQ(queue.messages(), 0u);
}

TEST(OutputQueue, GivesBackWhatItStillHoldsWhenItGoes) {
    OutputBudget budget(1000);
    {
        // The inner block destroys the queue while it holds 100 bytes taken by the writer and 50
        // still waiting. Both must return to the budget, or a closed connection would shrink the
        // total for the others. The budget is declared outside because it has to outlive its
        // queues.
        OutputQueue queue({10, 500}, budget);
        ASSERT_EQ(queue.push(text(100)), Verdict::Queued);
        std::vector<OutputQueue::Text> batch;
        queue.takeAll(batch);
        ASSERT_EQ(queue.push(text(50)), Verdict::Queued);
        EXPECT_EQ(budget.used(), 150u);
    }
    EXPECT_EQ(budget.used(), 0u);
}

TEST(OutputBudget, NeverHandsOutMoreThanItsLimitToThreadsAtOnce) {
    OutputBudget budget(1000);
    EXPECT_FALSE(budget.take(1001));
    std::atomic<bool> overdrawn{false};
    std::vector<std::thread> threads;
    // Three grants of 300 fit into 1000 and a fourth would make 1200, so eight threads keep
    // competing for the last free place.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&budget, &overdrawn] {
            for (int i = 0; i < 20000; ++i) {
                // A refused take has reserved nothing, so it must not be followed by giveBack.
                if (!budget.take(300)) continue;
                // Read while other threads are taking and giving back, so even a brief overshoot
                // that is corrected afterwards would count as a failure.
                if (budget.used() > budget.limit()) overdrawn = true;
                budget.giveBack(300);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(overdrawn);
    // Zero shows that no grant was lost or returned twice, and that the refused 1001 at the start
    // left nothing behind. The full 1000 can then be taken in one piece.
    EXPECT_EQ(budget.used(), 0u);
    EXPECT_TRUE(budget.take(1000));
    EXPECT_FALSE(budget.take(1));
}
