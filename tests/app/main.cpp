#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <optional>

#include "TemporaryHome.h"

namespace tavix::test {
int RecoveryChild(const char* folder);
}

// The window tests need one application object for the whole run; offscreen by default so
// that they run without a display.
int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The child run of the recovery tests keeps the folders its parent gave it.
  const bool child = argc == 3 && std::strcmp(argv[1], "--recovery-child") == 0;
  std::optional<tavix::test::TTemporaryHome> home;
  if (!child) home.emplace();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavix");
  if (child) return tavix::test::RecoveryChild(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
