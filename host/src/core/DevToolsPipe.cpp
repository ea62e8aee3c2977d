/*
 * Carries commands to a browser, and its answers and events back, over two pipe descriptors.
 * `send` numbers a command, keeps its callback in `pending_` and writes the frame; the reader
 * thread cuts incoming bytes into frames, and `deliver` matches a numbered reply with its callback
 * or passes the message on as an event. `mutex_` guards the sending descriptor, the open flag, the
 * counter and the pending map, and is released before anything is posted.
 */
#include "core/DevToolsPipe.hpp"

#include <unistd.h>

#include <boost/json.hpp>
#include <cerrno>
#include <csignal>

namespace kestrun::host {

namespace json = boost::json;

namespace {

/// Writes all of `text`; false when the browser's end is gone.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        // A pipe may take only part of the text, so the loop goes on with the rest.
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

// With "A\0B\0C" in the buffer it returns "A" and "B" and leaves "C", which a later read
// completes.
std::vector<std::string> takeFrames(std::string& buffer) {
    std::vector<std::string> frames;
    std::size_t start = 0;
    for (std::size_t end = buffer.find('\0'); end != std::string::npos; end = buffer.find('\0', start)) {
        frames.emplace_back(buffer, start, end - start);
        start = end + 1;
    }
    buffer.erase(0, start);
    return frames;
}

DevToolsPipe::DevToolsPipe(int toBrowser, int fromBrowser, Handlers handlers)
    : handlers_(std::move(handlers)), toBrowser_(toBrowser), fromBrowser_(fromBrowser) {
    // A browser that ended leaves a pipe without reader; the write then fails instead of ending the host.
    std::signal(SIGPIPE, SIG_IGN);
    reader_ = std::thread([this] { readFrames(); });
}

DevToolsPipe::~DevToolsPipe() {
    close();
    // The reader ends with the browser's end of the pipe, which the owner has seen to by now.
    if (reader_.joinable()) reader_.join();
    // Only after the join, because the reader still reads from this descriptor until then.
    if (fromBrowser_ >= 0) ::close(fromBrowser_);
}

void DevToolsPipe::send(std::string_view method, json::object params, const std::string& sessionId,
                        Answer answer) {
    std::unique_lock lock(mutex_);
    if (!open_) {
        // Released first, so a `post` that runs the task at once may call `send` again without a
        // deadlock.
        lock.unlock();
        if (answer) handlers_.post([answer] { answer({}, "Das Browserfenster ist geschlossen"); });
        return;
    }
    long long id = nextId_++;
    json::object message{{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    // A command without a callback gets no entry; `deliver` then drops its reply.
    if (answer) pending_.emplace(id, std::move(answer));
    std::string frame = json::serialize(message);
    // Serialised JSON escapes NUL characters, so this byte can only mean the end of the frame.
    frame.push_back('\0');
    // Under the lock, so frames of two threads never interleave.
    if (!writeAll(toBrowser_, frame)) pending_.erase(id);
}

void DevToolsPipe::close() {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    open_ = false;
    ::close(toBrowser_);
    toBrowser_ = -1;
}

void DevToolsPipe::readFrames() {
    std::string buffer;
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fromBrowser_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(got));
        for (auto& frame : takeFrames(buffer)) deliver(std::move(frame));
    }
    std::map<long long, Answer> unanswered;
    {
        std::lock_guard lock(mutex_);
        unanswered.swap(pending_);
    }
    // One task for both keeps the order: unanswered commands fail by ascending id, then `closed`
    // runs. It holds copies and not `this`, so it can still run after the pipe is destroyed.
    handlers_.post([closed = handlers_.closed, unanswered = std::move(unanswered)] {
        for (const auto& [id, answer] : unanswered) answer({}, "Das Browserfenster ist geschlossen");
        if (closed) closed();
    });
}

void DevToolsPipe::deliver(std::string frame) {
    boost::system::error_code error;
    json::value parsed = json::parse(frame, error);
    if (error || !parsed.is_object()) return;
    json::object message = std::move(parsed.get_object());
    const json::value* id = message.if_contains("id");
    // Replies carry the number that `send` gave out; any other JSON object counts as an event.
    if (id == nullptr || !id->is_int64()) {
        if (handlers_.event)
            handlers_.post([event = handlers_.event, message = std::move(message)] { event(message); });
        return;
    }
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        auto found = pending_.find(id->get_int64());
        if (found == pending_.end()) return;
        answer = std::move(found->second);
        pending_.erase(found);
    }
    json::object result;
    std::string failure;
    if (const json::value* value = message.if_contains("result"); value != nullptr && value->is_object())
        result = value->get_object();
    if (const json::value* value = message.if_contains("error"); value != nullptr && value->is_object()) {
        const json::value* text = value->get_object().if_contains("message");
        // An error without a readable message still needs a non-empty text, since empty means
        // success.
        failure =
            text != nullptr && text->is_string() ? std::string(text->get_string()) : "Fehler des Browsers";
    }
    handlers_.post([answer = std::move(answer), result = std::move(result), failure = std::move(failure)] {
        answer(result, failure);
    });
}

}  // namespace kestrun::host
