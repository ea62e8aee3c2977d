#pragma once

#include <boost/json/object.hpp>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestrun::host {

/// The DevTools protocol spoken over the two descriptors a browser started with "--remote-debugging-pipe"
/// reads (fd 3) and writes (fd 4): one JSON message per NUL-terminated frame. A reader thread takes the
/// browser's frames apart and hands every answer and event to `post`, so that they are handled where the
/// owner wants them (the window's main loop) and in the order they arrived.
class DevToolsPipe {
  public:
    /// The answer to one command: its `result`, or the browser's error message (empty when it succeeded).
    using Answer = std::function<void(const boost::json::object& result, const std::string& error)>;

    struct Handlers {
        std::function<void(std::function<void()>)> post;
        /// Every message without an `id`: {"method", "params", optional "sessionId"}.
        std::function<void(const boost::json::object& event)> event;
        /// The browser closed its end (it ended); posted once, after every message before it.
        std::function<void()> closed;
    };

    /// Takes ownership of both descriptors. Destroy it only once the browser has ended.
    DevToolsPipe(int toBrowser, int fromBrowser, Handlers handlers);
    ~DevToolsPipe();
    DevToolsPipe(const DevToolsPipe&) = delete;
    DevToolsPipe& operator=(const DevToolsPipe&) = delete;

    /// Thread-safe. `sessionId` empty: the browser itself. A command sent after the pipe closed is answered
    /// with an error.
    void send(std::string_view method, boost::json::object params, const std::string& sessionId = {},
              Answer answer = {});

    /// Closes the host's end: the browser ends when it reads the end. The reader goes on until the
    /// browser's end closes, at the latest when the browser has ended; the destructor waits for it.
    void close();

  private:
    void readFrames();
    void deliver(std::string frame);

    Handlers handlers_;
    int toBrowser_;
    int fromBrowser_;
    std::mutex mutex_;
    std::map<long long, Answer> pending_;
    long long nextId_ = 1;
    bool open_ = true;
    std::thread reader_;
};

/// Splits the complete NUL-terminated frames off the front of `buffer` and keeps the unfinished rest there.
std::vector<std::string> takeFrames(std::string& buffer);

}  // namespace kestrun::host
