#pragma once

#include <string>
#include <utility>

namespace tavix {

// What a boundary of the program (reading or saving a diagram, writing an output file,
// drawing to a file, running a script) hands back instead of showing anything itself:
// whether it did its work and, when it did not, the text the user is to see, complete
// (the file named, the cause given). The caller decides where the text goes: a message box
// in the window, a line on standard error in tavix-cli, an expectation in a test.
// A failure always carries its text; a success carries none.
class [[nodiscard]] TResult {
 public:
  static TResult Success() { return TResult(); }
  static TResult Failure(std::string message) { return TResult(std::move(message)); }

  bool Ok() const noexcept { return ok_; }
  bool Failed() const noexcept { return !ok_; }
  // The text for the user; empty on success.
  const std::string& Message() const noexcept { return message_; }

 protected:
  TResult() = default;
  explicit TResult(std::string message) : ok_(false), message_(std::move(message)) {}

 private:
  bool ok_ = true;
  std::string message_;
};

// A result that also carries a value: what the boundary produced (the statements a script
// ran) or, where a boundary has several outcomes, which one it had (the reader's Read,
// NotADiagram, Corrupted, CannotOpen). The value is there on failure too: a run that
// stopped says how far it got, a read that stopped says why.
template <class T>
class [[nodiscard]] TResultOf : public TResult {
 public:
  static TResultOf Success(T value) { return TResultOf(std::move(value)); }
  static TResultOf Failure(T value, std::string message) {
    return TResultOf(std::move(value), std::move(message));
  }

  const T& Value() const noexcept { return value_; }
  // The value of a result the caller owns, to move on (a database read, to build from).
  T& Value() noexcept { return value_; }

 private:
  explicit TResultOf(T value) : value_(std::move(value)) {}
  TResultOf(T value, std::string message) : TResult(std::move(message)), value_(std::move(value)) {}

  T value_;
};

}  // namespace tavix
