#include <gtest/gtest.h>

#ifdef TAVIX_DBBUILD_GUI
#include <QApplication>
#endif

// The dialog tests need one application object for the whole run, offscreen by default.
int main(int argc, char* argv[]) {
#ifdef TAVIX_DBBUILD_GUI
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavix");
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
