/*
 * Tests the framing and call matching of DevToolsPipe over two real pipes, with the test playing
 * the browser. A command sent by the host is read back with nextCommand, and answers or events are
 * written with browserWrites. The pipe hands its work to a task queue, and nothing in that queue
 * runs until the test calls runUntil, so callbacks and events show up only after that call.
 * Messages in both directions are JSON texts that each end in a NUL byte.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "core/DevToolsPipe.hpp"

using namespace kestrun::host;
namespace json = boost::json;

namespace {

/// The browser's side of the two pipes, and a main loop for the host's side: tasks posted by the pipe
/// run when the test asks for them.
class PipeFixture : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(pipe(commands_), 0);
        ASSERT_EQ(pipe(answers_), 0);
        // The host gets the write end of commands_ and the read end of answers_; the test keeps
        // the two opposite ends and closes only those.
        pipe_ = std::make_unique<DevToolsPipe>(
            commands_[1], answers_[0],
            DevToolsPipe::Handlers{[this](std::function<void()> task) {
                                       // Tasks may be posted from a thread other than the test's,
                                       // so the queue is locked. events_ and closed_ have no lock,
                                       // which requires their handlers to run from posted tasks.
                                       std::lock_guard lock(mutex_);
                                       tasks_.push_back(std::move(task));
                                       ready_.notify_all();
                                   },
                                   [this](const json::object& event) { events_.push_back(event); },
                                   [this] { closed_ = true; }});
    }
    void TearDown() override {
        // Closing this end first gives the host's reader an end of file. pipe_ must go next, while
        // its commands still have a reader and before the members its handlers use: it is declared
        // ahead of mutex_ and tasks_, so by default it would be destroyed after them.
        if (answers_[1] >= 0) close(answers_[1]);  // the browser ends
        pipe_.reset();
        close(commands_[0]);
    }

    /// The next frame the host wrote, parsed.
    json::object nextCommand() {
        while (true) {
            // Bytes and frames left from an earlier read are used up before reading again. One
            // read can bring two commands at once, and a further read would then block with the
            // second one already here.
            auto frames = takeFrames(received_);
            for (auto& frame : frames) pendingFrames_.push_back(std::move(frame));
            if (!pendingFrames_.empty()) {
                std::string frame = pendingFrames_.front();
                pendingFrames_.pop_front();
                return json::parse(frame).as_object();
            }
            char chunk[4096];
            ssize_t got = read(commands_[0], chunk, sizeof chunk);
            // An empty object stands for a closed or failed pipe.
            if (got <= 0) return {};
            received_.append(chunk, static_cast<std::size_t>(got));
        }
    }
    /// Writes `text` as the browser would, split at `splitAt` into two writes.
    void browserWrites(const std::string& text, std::size_t splitAt = std::string::npos) {
        // With the default splitAt the whole text goes out in the first write and the second is
        // skipped.
        std::string first = text.substr(0, std::min(splitAt, text.size()));
        ASSERT_EQ(write(answers_[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
        if (splitAt < text.size()) {
            std::string rest = text.substr(splitAt);
            ASSERT_EQ(write(answers_[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
        }
    }
    /// Runs posted tasks until `done` holds (or five seconds passed).
    void runUntil(const std::function<bool()>& done) {
        // Running out of time is not reported here, so callers check their condition again
        // afterwards.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait_until(lock, deadline, [this] { return !tasks_.empty(); });
                if (tasks_.empty()) continue;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // The task runs with the lock released, because work it starts may post another task,
            // and that needs mutex_.
            task();
        }
    }

    int commands_[2]{-1, -1};
    int answers_[2]{-1, -1};
    std::unique_ptr<DevToolsPipe> pipe_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    std::vector<json::object> events_;
    bool closed_ = false;
    std::string received_;
    std::deque<std::string> pendingFrames_;
};

}  // namespace

TEST(TakeFrames, SplitsAtEveryNulAndKeepsTheUnfinishedRest) {
    struct Case {
        std::string buffer;
        std::vector<std::string> frames;
        std::string rest;
    };
    // The explicit lengths are needed because a string built from a plain literal stops at the
    // first NUL: {"a":1} is 7 characters, 8 with its NUL. Two NULs in a row give two empty frames,
    // so takeFrames does not drop empty ones.
    const Case cases[] = {
        {"", {}, ""},
        {"{\"a\":1}", {}, "{\"a\":1}"},
        {std::string("{\"a\":1}\0", 8), {"{\"a\":1}"}, ""},
        {std::string("one\0two\0thr", 11), {"one", "two"}, "thr"},
        {std::string("\0\0", 2), {"", ""}, ""},
    };
    for (const auto& [buffer, frames, rest] : cases) {
        std::string left = buffer;
        EXPECT_EQ(takeFrames(left), frames);
        EXPECT_EQ(left, rest);
    }
}

TEST_F(PipeFixture, CommandsAreFramedAndAnswersFindTheirCallers) {
    std::vector<std::string> got;
    pipe_->send("Target.setDiscoverTargets", {{"discover", true}}, {},
                [&](const json::object& result, const std::string& error) {
                    got.push_back("first " + json::serialize(result) + " [" + error + "]");
                });
    pipe_->send("Page.navigate", {{"url", "https://kestrun.invalid/"}}, "S1",
                [&](const json::object& result, const std::string& error) {
                    got.push_back("second " + json::serialize(result) + " [" + error + "]");
                });
    json::object first = nextCommand();
    json::object second = nextCommand();
    EXPECT_EQ(first.at("method"), "Target.setDiscoverTargets");
    EXPECT_FALSE(first.contains("sessionId"));
    EXPECT_EQ(second.at("method"), "Page.navigate");
    EXPECT_EQ(second.at("sessionId"), "S1");
    EXPECT_EQ(second.at("params").at("url"), "https://kestrun.invalid/");
    EXPECT_NE(first.at("id"), second.at("id"));

    // Answered in the other order, one frame torn across two writes, an event between them.
    std::string answers =
        "{\"id\":" + json::serialize(second.at("id")) +
        ",\"error\":{\"code\":-32000,\"message\":\"Cannot navigate\"}}" + std::string(1, '\0') +
        "{\"method\":\"Page.loadEventFired\",\"params\":{\"timestamp\":1},\"sessionId\":\"S1\"}" +
        std::string(1, '\0') + "{\"id\":" + json::serialize(first.at("id")) + ",\"result\":{\"ok\":1}}" +
        std::string(1, '\0');
    // Thirty bytes end inside the first answer, so its frame is still incomplete after the first
    // write.
    browserWrites(answers, 30);
    runUntil([&] { return got.size() == 2 && events_.size() == 1; });
    ASSERT_EQ(got.size(), 2U);
    // A failed call gets an empty result and the browser's message; a successful one gets its
    // result and an empty error text.
    EXPECT_EQ(got[0], "second {} [Cannot navigate]");
    EXPECT_EQ(got[1], "first {\"ok\":1} []");
    ASSERT_EQ(events_.size(), 1U);
    EXPECT_EQ(events_[0].at("method"), "Page.loadEventFired");
    EXPECT_EQ(events_[0].at("sessionId"), "S1");
}

TEST_F(PipeFixture, NonsenseFromTheBrowserIsSkipped) {
    bool answered = false;
    pipe_->send("Browser.getVersion", {}, {},
                [&](const json::object&, const std::string&) { answered = true; });
    json::object command = nextCommand();
    // Text that is no JSON, an array and an answer to an unknown id come before the real answer.
    // Frames are handled in order, so once the real answer has arrived the other three have been
    // passed over. The NULs are added as characters, since a "\0" literal would append nothing.
    browserWrites(std::string("not json") + '\0' + "[1,2]" + '\0' + "{\"id\":999999,\"result\":{}}" + '\0' +
                  "{\"id\":" + json::serialize(command.at("id")) + ",\"result\":{}}" + '\0');
    runUntil([&] { return answered; });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(events_.empty());
}

TEST_F(PipeFixture, WhenTheBrowserEndsOpenCallsAreAnsweredAndTheOwnerIsTold) {
    std::string error;
    pipe_->send("Runtime.evaluate", {{"expression", "1"}}, "S1",
                [&](const json::object&, const std::string& failure) { error = failure; });
    nextCommand();
    close(answers_[1]);
    // Keeps TearDown from closing the same descriptor number a second time.
    answers_[1] = -1;
    runUntil([&] { return closed_; });
    EXPECT_TRUE(closed_);
    EXPECT_EQ(error, "Das Browserfenster ist geschlossen");

    std::string late;
    // A call made after the end must still be answered, with the same error, so that no caller
    // waits forever.
    pipe_->close();
    pipe_->send("Runtime.evaluate", {{"expression", "2"}}, "S1",
                [&](const json::object&, const std::string& failure) { late = failure; });
    runUntil([&] { return !late.empty(); });
    EXPECT_EQ(late, "Das Browserfenster ist geschlossen");
}
