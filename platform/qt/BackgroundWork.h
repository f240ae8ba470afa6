#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/Cancellation.h"

class QWidget;

namespace tavix {

// What work running off the UI thread tells the progress dialog: safe to call from the
// worker; shown at most every few tens of milliseconds.
class TWorkProgress {
 public:
  virtual ~TWorkProgress() = default;
  // `total` 0: a busy bar without steps.
  virtual void Report(std::size_t done, std::size_t total, const std::string& text) = 0;
};

// Runs `work` on a worker thread while a modal progress dialog (after a short delay) offers
// Cancel: the window keeps painting and answering, and nothing else can be started.
// Cancel sets the flag `work` is handed, and the call returns as soon as `work` does; work
// that checks the flag stops at once. The work must not touch widgets or the diagram.
// Returns false when the user cancelled; an exception `work` raised is raised again here.
bool RunInBackground(QWidget* parent, const QString& title, const QString& text,
                     const std::function<void(const TCancelFlag& cancel, TWorkProgress& progress)>& work);

}  // namespace tavix
