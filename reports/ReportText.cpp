#include "reports/ReportText.h"

#include "diagramfile/OutputFile.h"
#include "platform/TextRules.h"

namespace tavix {

namespace {
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::size_t CharCount(std::string_view text) {
  std::size_t n = 0;
  for (char c : text)
    if (!IsContinuation(c)) ++n;
  return n;
}

std::size_t BytesOfChars(std::string_view text, std::size_t chars) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size(); ++i) {
    if (!IsContinuation(text[i])) {
      if (seen == chars) break;
      ++seen;
    }
  }
  return i;
}

TResult WriteTextLines(const std::string& fileName, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return WriteOutputFile(fileName, text);
}

std::vector<std::string> TextToLines(std::string_view text) {
  // An empty box holds no line at all, unlike an empty caption, which is one empty line.
  if (text.empty()) return {};
  return SplitLines(text);
}

}  // namespace tavix
