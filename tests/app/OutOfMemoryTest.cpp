#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <new>

#include "app/TavixApplication.h"
#include "platform/MessageService.h"

namespace tavix::test {
namespace {

// An object whose every event handler runs out of memory.
class TStarved : public QObject {
 public:
  bool event(QEvent*) override { throw std::bad_alloc(); }
};

// An event that runs out of memory in its handler, delivered as the window delivers every
// event, ends with the message and the program goes on; other events are untouched.
TEST(OutOfMemory, AnEventThatRunsOutOfMemoryEndsWithTheMessage) {
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  TStarved starved;
  QEvent event(QEvent::User);
  EXPECT_FALSE(DeliverReportingMemory([&] { return QApplication::instance()->notify(&starved, &event); }));
  EXPECT_EQ(messages.Texts(),
            (std::vector<std::string>{"There is not enough memory to finish this command."}));

  messages.shown.clear();
  QObject plain;
  const bool handled = QApplication::instance()->notify(&plain, &event);
  EXPECT_EQ(DeliverReportingMemory([&] { return QApplication::instance()->notify(&plain, &event); }),
            handled);
  EXPECT_TRUE(DeliverReportingMemory([] { return true; }));
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace tavix::test
