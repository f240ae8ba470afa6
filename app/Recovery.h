#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ChangeNotices.h"

class QLockFile;

namespace tavix {

class TDiagramDocument;
class TDrawingSurface;

// Recovery copies of the open diagram, so that a run that ends without closing (a crash, a
// kill, a power cut) leaves the user's work behind. While the diagram is modified, a copy
// is written into the recovery folder a few seconds after the last change, once the
// diagram is idle, and at the latest every interval while changes go on; never over the
// diagram's own file; it goes again when the diagram is saved, emptied or closed, and
// when the run ends cleanly. A diagram holds no passwords, so neither does a copy.
//
// The folder must be the user's alone: one another user owns or may write to, or a link in
// its place, is not used (said once, as a copy that cannot be written is). Copies are
// readable by the user alone, and a link put where one goes is replaced, never followed.
//
// Each run's copy is "<id>.ERD" beside "<id>.name" (the diagram's own file name, empty
// for an untitled one) and "<id>.lock", which the run holds while it lives: a copy whose
// lock nobody holds is one a run left behind.
class TRecovery : public QObject {
 public:
  static constexpr int kDefaultIntervalSeconds = 120;
  // The quiet after the last change that makes a copy.
  static constexpr int kIdleDelayMs = 3000;
  static constexpr const char* kIntervalKey = "Autosave/IntervalSeconds";

  // `intervalMs` 0 or less writes no copies by itself (neither when idle).
  TRecovery(TDiagramDocument& document, TDrawingSurface& surface, QString folder, int intervalMs,
            QObject* parent = nullptr);
  ~TRecovery() override;
  TRecovery(const TRecovery&) = delete;
  TRecovery& operator=(const TRecovery&) = delete;

  // $XDG_STATE_HOME/tavix/recovery.
  static QString DefaultFolder();
  // The interval the settings ask for, in milliseconds (the setting is in seconds).
  static int IntervalSetting();

  const QString& Folder() const { return folder_; }
  QString CopyPath() const;
  int IntervalMs() const { return timer_.interval(); }
  int IdleDelayMs() const { return idle_.interval(); }
  void SetIdleDelayMs(int ms) { idle_.setInterval(ms); }

  // Writes the copy now when the diagram is modified and changed since the last copy;
  // true when a copy was written. When it cannot be written, OnWriteFailed hears why, once
  // until a copy is written again (the timer would say it every interval).
  bool WriteCopy();
  std::function<void(const std::string& message)> OnWriteFailed;
  // Removes this run's copy (the lock stays while the run lives).
  void RemoveCopy();
  // Called when the document's modified flag turns; a clean diagram needs no copy.
  void ModifiedChange(bool modified);

  // A copy a run left behind.
  struct TLeftover {
    QString copy;
    QString original;  // the diagram's file name then; empty for an untitled diagram
    QDateTime written;
  };
  // The copies in `folder` whose run has ended without removing them, newest first. Those
  // of runs still alive (this one included) are not listed.
  static std::vector<TLeftover> Leftovers(const QString& folder);
  // Removes a left copy with its name and lock files.
  static void Discard(const TLeftover& leftover);

 private:
  bool EnsureLocked();
  // Tells why (a sentence), unless a failure is told already; false.
  bool Failed(const std::string& why);
  QString PathOf(const char* suffix) const;

  TDiagramDocument& document_;
  TDrawingSurface& surface_;
  QString folder_;
  QString id_;
  QTimer timer_;  // the longest gap while changes go on
  QTimer idle_;   // restarted by every change
  std::unique_ptr<QLockFile> lock_;
  bool changed_ = false;  // since the last copy
  bool failing_ = false;  // the last try failed, and was told
  TChangeNotices::TSubscription notices_;
};

// At start-up: offers the newest copy a run left behind ("Yes" opens it in place of the
// empty diagram, modified and under its own file's name; "No" deletes it; "Cancel" keeps
// it for the next start). True when a copy was opened.
bool OfferRecovery(TDiagramDocument& document, TRecovery& recovery);

}  // namespace tavix
