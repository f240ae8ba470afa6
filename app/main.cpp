#include <QApplication>
#include <QMainWindow>

#include "platform/qt/QtMessageService.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Tavix");
  QMainWindow window;
  tavix::TQtMessageService messages(&window);
  tavix::SetMessageService(&messages);
  window.setWindowTitle("Tavix - new.ERD");
  window.resize(800, 600);
  window.show();
  return app.exec();
}
