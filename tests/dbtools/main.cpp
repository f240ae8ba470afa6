#include <gtest/gtest.h>

#include <QApplication>

#include "TemporaryHome.h"

// The window tests need one application object for the whole run; offscreen by default so
// that they run without a display.
int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const tavix::test::TTemporaryHome home;
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavix");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
