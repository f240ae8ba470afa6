#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavix {

// Writes JSON text with two-blank indentation, members in the order they are written.
// Strings are made valid UTF-8 first (invalid bytes read as Latin-1) and escaped, so any
// model text gives a valid document.
class TJsonWriter {
 public:
  TJsonWriter& BeginObject(std::string_view key = {});
  TJsonWriter& EndObject();
  TJsonWriter& BeginArray(std::string_view key = {});
  TJsonWriter& EndArray();
  // A member of the open object (with a key) or an element of the open array (without).
  TJsonWriter& String(std::string_view key, std::string_view value);
  TJsonWriter& Number(std::string_view key, long long value);
  TJsonWriter& Bool(std::string_view key, bool value);
  TJsonWriter& Null(std::string_view key);
  // A member only when the value is not empty.
  TJsonWriter& StringIfAny(std::string_view key, std::string_view value);

  // The document, ended by a line feed.
  std::string Text() const { return out_ + "\n"; }

  static std::string Quote(std::string_view text);

 private:
  void Start(std::string_view key);
  void Newline();

  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written in it yet
};

}  // namespace tavix
