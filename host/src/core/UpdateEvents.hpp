#pragma once

#include <string>

namespace kestrun::host {

/// Sends a bridge event to every listener of its name in the page. False when it could not be sent.
class EventSink {
  public:
    virtual ~EventSink() = default;
    virtual bool emit(const std::string& event, const std::string& payloadJson) = 0;
};

/// Where the update loop's diagnostics go: progress to standard output, failures to standard error.
class UpdateLog {
  public:
    virtual ~UpdateLog() = default;
    virtual void out(const std::string& line) = 0;
    virtual void error(const std::string& line) = 0;
};

/// The process's own standard output and standard error, one flushed line each.
class StandardStreamsLog : public UpdateLog {
  public:
    void out(const std::string& line) override;
    void error(const std::string& line) override;
};

}  // namespace kestrun::host
