#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kestrun::host {

/// A value or the German text that explains why there is none. Bridge commands hand such texts to the
/// page unchanged, so an error is a plain string rather than an exception type.
template <typename T>
class Outcome {
  public:
    Outcome(T value) : state_(std::move(value)) {}
    static Outcome failure(std::string error) { return Outcome(Error{std::move(error)}); }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const std::string& error() const { return std::get<1>(state_).text; }

  private:
    struct Error {
        std::string text;
    };
    explicit Outcome(Error error) : state_(std::move(error)) {}
    std::variant<T, Error> state_;
};

}  // namespace kestrun::host
