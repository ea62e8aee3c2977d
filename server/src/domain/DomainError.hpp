#pragma once

#include <stdexcept>
#include <string>

namespace kestrun::domain {

// What went wrong in terms of the request, independent of any protocol. The api layer maps it to a status.
enum class ErrorKind { BadRequest, Unauthorized, Forbidden, NotFound, Conflict, TooManyRequests };

// A refusal caused by the user. Its message is German and meant to be shown as it is.
class DomainError : public std::runtime_error {
  public:
    DomainError(ErrorKind kind, const std::string& germanMessage)
        : std::runtime_error(germanMessage), kind_(kind) {}
    ErrorKind kind() const { return kind_; }

  private:
    ErrorKind kind_;
};

}  // namespace kestrun::domain
