#pragma once

#include <QApplication>
#include <functional>

namespace tavix {

// Said when memory runs out in the middle of a command.
inline constexpr const char* kOutOfMemory = "There is not enough memory to finish this command.";

// Runs `deliver`; an allocation that fails in it ends there with kOutOfMemory shown through
// the message service, and the result is false. What the command had allocated was freed
// on the way out, so the message can be shown and the program goes on.
bool DeliverReportingMemory(const std::function<bool()>& deliver);

// The window's application: every event is delivered through DeliverReportingMemory, so
// that a command that runs out of memory ends with a message and not the program.
class TTavixApplication : public QApplication {
 public:
  TTavixApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tavix
