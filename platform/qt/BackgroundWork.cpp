#include "platform/qt/BackgroundWork.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <climits>
#include <exception>
#include <thread>

namespace tavix {

namespace {

// A run shorter than this shows no dialog; longer ones show it.
constexpr int kShowDelayMs = 300;
constexpr auto kReportStep = std::chrono::milliseconds(50);

// The progress dialog stays up until the work has stopped: Cancel, Escape and closing it
// only ask the work to stop, and the window stays blocked until it has.
class TWorkDialog : public QProgressDialog {
 public:
  TWorkDialog(const QString& text, QWidget* parent) : QProgressDialog(text, "Cancel", 0, 0, parent) {
    // QProgressDialog hides itself on Cancel; this one waits for the work.
    QObject::disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
  }
  bool Finished = false;

 protected:
  void reject() override { emit canceled(); }
  void closeEvent(QCloseEvent* event) override {
    if (Finished) return QDialog::closeEvent(event);
    event->ignore();
    emit canceled();
  }
};

class TDialogProgress : public TWorkProgress {
 public:
  TDialogProgress(QProgressDialog& dialog, const TCancelFlag& cancel) : dialog_(&dialog), cancel_(cancel) {}
  void Report(std::size_t done, std::size_t total, const std::string& text) override {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kReportStep && done < total) return;
    last_ = now;
    const int max = static_cast<int>(std::min<std::size_t>(total, INT_MAX));
    const int value = static_cast<int>(std::min<std::size_t>(done, INT_MAX));
    const QString label = QString::fromStdString(text);
    // Queued to the dialog's thread. The dialog outlives the worker, and Qt drops what is
    // still queued for it when it goes.
    QMetaObject::invokeMethod(
        dialog_,
        [dialog = dialog_, cancel = &cancel_, max, value, label] {
          if (cancel->Cancelled()) return;
          dialog->setMaximum(max);
          dialog->setValue(max == 0 ? 0 : value);
          if (!label.isEmpty()) dialog->setLabelText(label);
        },
        Qt::QueuedConnection);
  }

 private:
  QProgressDialog* dialog_;
  const TCancelFlag& cancel_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

bool RunInBackground(QWidget* parent, const QString& title, const QString& text,
                     const std::function<void(const TCancelFlag& cancel, TWorkProgress& progress)>& work) {
  TCancelFlag cancel;
  TWorkDialog dialog(text, parent);
  dialog.setObjectName("BackgroundProgress");
  dialog.setWindowTitle(title);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(INT_MAX);  // shown by the timer below, not by its own estimate
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
    if (cancel.Cancelled()) return;
    cancel.Cancel();
    dialog.setLabelText("Cancelling\u2026");
    if (auto* button = dialog.findChild<QPushButton*>()) button->setEnabled(false);
  });
  QEventLoop loop;
  QTimer show;
  show.setSingleShot(true);
  QObject::connect(&show, &QTimer::timeout, &dialog, [&] { dialog.show(); });
  show.start(kShowDelayMs);
  TDialogProgress progress(dialog, cancel);
  std::exception_ptr failure;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    try {
      work(cancel, progress);
    } catch (...) {
      failure = std::current_exception();
    }
    finished = true;
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  if (!finished) loop.exec();
  worker.join();
  show.stop();
  dialog.Finished = true;
  dialog.hide();
  if (failure) std::rethrow_exception(failure);
  return !cancel.Cancelled();
}

}  // namespace tavix
