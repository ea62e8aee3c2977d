#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/WebSocket.hpp"

// A connection that keeps what it was sent, in place of a socket.
class RecordingConnection : public kestrun::http::SocketConnection {
  public:
    bool send(std::shared_ptr<const std::string> text) override {
        std::lock_guard lock(mutex_);
        frames_.push_back(*text);
        return true;
    }
    void close(const kestrun::http::SocketClose& why) override {
        std::lock_guard lock(mutex_);
        closes_.push_back(why);
    }
    void authenticated() override {
        std::lock_guard lock(mutex_);
        ++authenticated_;
    }
    std::vector<kestrun::http::SocketClose> closes() const {
        std::lock_guard lock(mutex_);
        return closes_;
    }

    int timesAuthenticated() const {
        std::lock_guard lock(mutex_);
        return authenticated_;
    }

    std::vector<std::string> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // How many received frames contain `fragment`.
    std::size_t count(const std::string& fragment) const {
        std::lock_guard lock(mutex_);
        std::size_t found = 0;
        for (const auto& frame : frames_) found += frame.find(fragment) != std::string::npos;
        return found;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> frames_;
    std::vector<kestrun::http::SocketClose> closes_;
    int authenticated_ = 0;
};
