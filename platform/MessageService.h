#pragma once

#include <deque>
#include <string>
#include <vector>

namespace tavix {

enum class TMessageAnswer { Ok, Yes, No, Cancel };

// The modal message boxes the model and the windows show. The application installs the
// Qt implementation; tests install a recorder. This is the one piece of global state.
class IMessageService {
 public:
  virtual ~IMessageService() = default;
  virtual void Error(const std::string& text) = 0;
  virtual void Information(const std::string& text) = 0;
  virtual TMessageAnswer Question(const std::string& text) = 0;  // Yes, No or Cancel
};

// The service in use. Never null: without an installed one, texts go to standard error
// and questions are answered Cancel.
IMessageService& Messages();

// Installs `service` (nullptr restores the standard-error fallback); returns the previous one.
IMessageService* SetMessageService(IMessageService* service);

// Keeps every text shown and answers questions from a script (Cancel when it runs out).
class TRecordingMessageService : public IMessageService {
 public:
  enum class Kind { Error, Information, Question };
  struct Shown {
    Kind kind;
    std::string text;
  };

  void Error(const std::string& text) override { shown.push_back({Kind::Error, text}); }
  void Information(const std::string& text) override { shown.push_back({Kind::Information, text}); }
  TMessageAnswer Question(const std::string& text) override;

  std::vector<std::string> Texts() const;

  std::vector<Shown> shown;
  std::deque<TMessageAnswer> answers;
};

// Installs a service for the lifetime of a scope and puts the previous one back.
class TScopedMessageService {
 public:
  explicit TScopedMessageService(IMessageService& service) : previous_(SetMessageService(&service)) {}
  ~TScopedMessageService() { SetMessageService(previous_); }
  TScopedMessageService(const TScopedMessageService&) = delete;
  TScopedMessageService& operator=(const TScopedMessageService&) = delete;

 private:
  IMessageService* previous_;
};

}  // namespace tavix
