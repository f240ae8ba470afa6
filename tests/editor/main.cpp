/*
 * Runs the editor tests under one QApplication, offscreen unless the environment already names a
 * Qt platform.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "TemporaryHome.h"

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const tavix::test::TTemporaryHome home;
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
