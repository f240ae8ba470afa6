#include "platform/qt/BackgroundWork.h"

#include <QEventLoop>
#include <QProgressDialog>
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

class TDialogProgress : public TWorkProgress {
 public:
  explicit TDialogProgress(QProgressDialog& dialog) : dialog_(&dialog) {}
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
        [dialog = dialog_, max, value, label] {
          if (dialog->wasCanceled()) return;
          dialog->setMaximum(max);
          dialog->setValue(max == 0 ? 0 : value);
          if (!label.isEmpty()) dialog->setLabelText(label);
        },
        Qt::QueuedConnection);
  }

 private:
  QProgressDialog* dialog_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

bool RunInBackground(QWidget* parent, const QString& title, const QString& text,
                     const std::function<void(const TCancelFlag& cancel, TWorkProgress& progress)>& work) {
  TCancelFlag cancel;
  QProgressDialog dialog(text, "Cancel", 0, 0, parent);
  dialog.setObjectName("BackgroundProgress");
  dialog.setWindowTitle(title);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(INT_MAX);  // shown by the timer below, not by its own estimate
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] { cancel.Cancel(); });
  QEventLoop loop;
  QTimer show;
  show.setSingleShot(true);
  QObject::connect(&show, &QTimer::timeout, &dialog, [&] {
    if (!cancel.Cancelled()) dialog.show();
  });
  show.start(kShowDelayMs);
  TDialogProgress progress(dialog);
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
  dialog.hide();
  if (failure) std::rethrow_exception(failure);
  return !cancel.Cancelled();
}

}  // namespace tavix
