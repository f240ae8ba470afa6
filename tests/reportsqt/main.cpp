/*
 * Runs the Qt tests, offscreen unless a platform is set, with a temporary home made before
 * QApplication.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "TemporaryHome.h"

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  const tavix::test::TTemporaryHome home;
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
