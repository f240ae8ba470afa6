#pragma once

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>

namespace tavix::test {

// Clicks Cancel on the progress dialog of work running off the UI thread as soon as one
// shows. That its timer fires at all shows that the window kept answering.
class TProgressCanceller {
 public:
  TProgressCanceller() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->isVisible()) {
          title_ = progress->windowTitle().toStdString();
          cancelled_ = true;
          timer_.stop();
          QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
          return;
        }
    });
  }
  void Start() { timer_.start(20); }
  bool Cancelled() const { return cancelled_; }
  const std::string& Title() const { return title_; }

 private:
  QTimer timer_;
  bool cancelled_ = false;
  std::string title_;
};

}  // namespace tavix::test
