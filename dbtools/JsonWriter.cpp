/*
 * Builds a JSON document in one string as the calls arrive. Values and opening brackets go through
 * Start, which adds the comma, line break and key, while first_ holds one flag for each open
 * container. Begin and End calls must pair up, because the End methods read and pop the last flag
 * without checking that there is one.
 */
#include "dbtools/JsonWriter.h"

#include <cstdio>

#include "dbtools/DbAccess.h"

namespace tavix {

std::string TJsonWriter::Quote(std::string_view text) {
  const std::string valid = ValidUtf8(std::string(text));
  std::string out = "\"";
  for (char c : valid) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x",
                        static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

void TJsonWriter::Newline() {
  out_ += '\n';
  out_.append(2 * first_.size(), ' ');
}

// The outermost value gets no comma or line break. In an object's first member the flag is true,
// so no comma is written; the second member finds it false and gets one. An empty key writes none,
// as array elements need.
void TJsonWriter::Start(std::string_view key) {
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
    Newline();
  }
  if (!key.empty()) out_ += Quote(key) + ": ";
}

TJsonWriter& TJsonWriter::BeginObject(std::string_view key) {
  Start(key);
  out_ += '{';
  first_.push_back(true);
  return *this;
}

TJsonWriter& TJsonWriter::EndObject() {
  const bool empty = first_.back();
  // Popped before Newline, so the closing bracket is indented like the line that opened it. An
  // empty container stays on one line as {}.
  first_.pop_back();
  if (!empty) Newline();
  out_ += '}';
  return *this;
}

TJsonWriter& TJsonWriter::BeginArray(std::string_view key) {
  Start(key);
  out_ += '[';
  first_.push_back(true);
  return *this;
}

TJsonWriter& TJsonWriter::EndArray() {
  const bool empty = first_.back();
  first_.pop_back();
  if (!empty) Newline();
  out_ += ']';
  return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view key, std::string_view value) {
  Start(key);
  out_ += Quote(value);
  return *this;
}

TJsonWriter& TJsonWriter::Number(std::string_view key, long long value) {
  Start(key);
  out_ += std::to_string(value);
  return *this;
}

TJsonWriter& TJsonWriter::Bool(std::string_view key, bool value) {
  Start(key);
  out_ += value ? "true" : "false";
  return *this;
}

TJsonWriter& TJsonWriter::Null(std::string_view key) {
  Start(key);
  out_ += "null";
  return *this;
}

TJsonWriter& TJsonWriter::StringIfAny(std::string_view key, std::string_view value) {
  return value.empty() ? *this : String(key, value);
}

}  // namespace tavix
