/*
 * Holds the message service in use and the standard-error fallback behind it, and implements the
 * scripted answers of the recording service.
 */
#include "platform/MessageService.h"

#include <cstdio>

namespace tavix {

namespace {

class TStderrMessageService : public IMessageService {
 public:
  void Error(const std::string& text) override { std::fprintf(stderr, "tavix: %s\n", text.c_str()); }
  void Information(const std::string& text) override { std::fprintf(stderr, "tavix: %s\n", text.c_str()); }
  TMessageAnswer Question(const std::string& text) override {
    std::fprintf(stderr, "tavix: %s\n", text.c_str());
    // Nobody can be asked here, so the question counts as cancelled.
    return TMessageAnswer::Cancel;
  }
};

TStderrMessageService fallback;
// Not owned: whoever installs a service keeps it alive until another replaces it.
IMessageService* current = nullptr;

}  // namespace

IMessageService& Messages() { return current ? *current : fallback; }

IMessageService* SetMessageService(IMessageService* service) {
  IMessageService* previous = current;
  current = service;
  return previous;
}

TMessageAnswer TRecordingMessageService::Question(const std::string& text) {
  // Recorded before the script is consulted, so a question that finds no answer left still shows
  // up in the record.
  shown.push_back({Kind::Question, text});
  if (answers.empty()) return TMessageAnswer::Cancel;
  const TMessageAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::vector<std::string> TRecordingMessageService::Texts() const {
  std::vector<std::string> texts;
  texts.reserve(shown.size());
  for (const auto& s : shown) texts.push_back(s.text);
  return texts;
}

}  // namespace tavix
