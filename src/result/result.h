#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace zorvan {

// A failure: one message. Each layer that adds context puts its own words in
// front of the cause ("unable to exec kubectl: " + cause).
class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  const std::string& message() const { return message_; }

  // "context" + the cause's message, for contexts written as "...: %v".
  Error Wrap(std::string_view context) const {
    std::string text(context);
    text += message_;
    Error wrapped(std::move(text));
    wrapped.exitStatus_ = exitStatus_;
    return wrapped;
  }

  // The exit status that the run ends with when this failure ends it; 0
  // leaves it to the command (1 unless the command says otherwise).
  int exitStatus() const { return exitStatus_; }
  Error WithExitStatus(int status) const {
    Error marked = *this;
    marked.exitStatus_ = status;
    return marked;
  }

  // An outcome that is no failure to report but must show in the exit
  // status: the run ends with `status` and no "Error:" line.
  static Error Silent(int status) {
    Error silent("");
    silent.exitStatus_ = status;
    silent.silent_ = true;
    return silent;
  }
  bool silent() const { return silent_; }

 private:
  std::string message_;
  int exitStatus_ = 0;
  bool silent_ = false;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

// Success or one error, for operations that produce nothing else.
using Status = Result<void>;

inline Status Ok() {
  return Status();
}

}  // namespace zorvan
