#include "app/Recovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>
#include <atomic>

#include "app/DiagramDocument.h"
#include "app/Settings.h"
#include "diagramfile/ErFile.h"
#include "diagramfile/FileSystem.h"
#include "platform/MessageService.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

// Unique among the runs: the process and its start, and a count for the windows of one run.
QString NewRunId() {
  static std::atomic<int> count{0};
  return QString("%1-%2-%3")
      .arg(QCoreApplication::applicationPid())
      .arg(QDateTime::currentMSecsSinceEpoch())
      .arg(count++);
}

// Only the run that made a lock may hold it; a lock is stale when its process is gone
// (the age of the file says nothing: a run may live for days).
std::unique_ptr<QLockFile> LockOf(const QString& path) {
  auto lock = std::make_unique<QLockFile>(path);
  lock->setStaleLockTime(0);
  return lock;
}

}  // namespace

TRecovery::TRecovery(TDiagramDocument& document, TDrawingSurface& surface, QString folder, int intervalMs,
                     QObject* parent)
    : QObject(parent), document_(document), surface_(surface), folder_(std::move(folder)), id_(NewRunId()) {
  timer_.setInterval(std::max(intervalMs, 0));
  connect(&timer_, &QTimer::timeout, this, [this] { WriteCopy(); });
  idle_.setSingleShot(true);
  idle_.setInterval(kIdleDelayMs);
  connect(&idle_, &QTimer::timeout, this, [this] { WriteCopy(); });
  notices_ = surface_.Notices.Subscribe([this](const TChangeNotice&) {
    changed_ = true;
    // Every change puts the copy off until the diagram is quiet again; the interval timer
    // still writes one while changes never stop.
    if (timer_.isActive()) idle_.start();
  });
  if (intervalMs > 0) timer_.start();
}

// A clean end: nothing is left to recover.
TRecovery::~TRecovery() {
  RemoveCopy();
  if (lock_) lock_->unlock();
}

QString TRecovery::DefaultFolder() { return QDir(StateFolder()).filePath("recovery"); }

int TRecovery::IntervalSetting() {
  const auto settings = OpenSettings();
  bool ok = false;
  const int seconds = settings->value(kIntervalKey, kDefaultIntervalSeconds).toInt(&ok);
  if (!ok) return kDefaultIntervalSeconds * 1000;
  return seconds <= 0 ? 0 : std::min(seconds, 24 * 3600) * 1000;
}

QString TRecovery::PathOf(const char* suffix) const { return QDir(folder_).filePath(id_ + suffix); }

QString TRecovery::CopyPath() const { return PathOf(".ERD"); }

namespace {

std::string Native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// Why the folder may not hold copies (another user could read them, or put a link where a
// copy goes), as a sentence; empty when it may.
std::string FolderRefusal(const QString& folder) {
  const std::string cause = MakePrivateFolder(QFile::encodeName(folder).toStdString());
  if (cause.empty()) return {};
  return "The folder \"" + Native(folder) + "\" is not used: " + cause + ".";
}

}  // namespace

// The lock is taken with the first copy, so a run that never writes one leaves no trace.
bool TRecovery::EnsureLocked() {
  if (lock_) return true;
  if (!QDir().mkpath(QFileInfo(folder_).path()))
    return Failed("Cannot make or lock the folder \"" + Native(folder_) + "\".");
  if (const std::string refused = FolderRefusal(folder_); !refused.empty()) {
    // A folder that exists where a folder should be made is said as one that cannot be made.
    if (!QFileInfo(folder_).isDir() && !QFileInfo(folder_).isSymLink())
      return Failed("Cannot make or lock the folder \"" + Native(folder_) + "\".");
    return Failed(refused);
  }
  auto lock = LockOf(PathOf(".lock"));
  if (!lock->tryLock(0)) return Failed("Cannot make or lock the folder \"" + Native(folder_) + "\".");
  lock_ = std::move(lock);
  return true;
}

bool TRecovery::Failed(const std::string& why) {
  if (!failing_ && OnWriteFailed)
    OnWriteFailed("The recovery copy could not be written. " + why + " Save the diagram to keep your work.");
  failing_ = true;
  return false;
}

bool TRecovery::WriteCopy() {
  if (!document_.Modified() || !changed_) return false;
  if (!EnsureLocked()) return false;
  const std::string original =
      document_.FileName() == TDiagramDocument::kUntitled ? "" : document_.FileName();
  const QString name = PathOf(".name");
  if (const std::string error = WritePrivateFile(QFile::encodeName(name).toStdString(), original);
      !error.empty())
    return Failed("Cannot write \"" + Native(name) + "\": " + error + ".");
  // A failed write leaves the previous copy whole; a link put where the copy goes is
  // replaced, not written through.
  if (const TResult saved = SavePrivateDiagramFile(surface_, QFile::encodeName(CopyPath()).toStdString());
      saved.Failed())
    return Failed(saved.Message());
  changed_ = false;
  failing_ = false;
  return true;
}

void TRecovery::RemoveCopy() {
  // Without the lock this run wrote nothing there: the names are not its own to remove.
  if (!lock_) return;
  QFile::remove(CopyPath());
  QFile::remove(PathOf(".name"));
}

void TRecovery::ModifiedChange(bool modified) {
  if (modified) return;
  RemoveCopy();
  changed_ = false;
}

std::vector<TRecovery::TLeftover> TRecovery::Leftovers(const QString& folder) {
  std::vector<TLeftover> out;
  // Copies in a folder that another user owns or may write to could be anyone's.
  if (!QFileInfo::exists(folder) || !FolderRefusal(folder).empty()) return out;
  const QDir dir(folder);
  for (const QFileInfo& copy : dir.entryInfoList({"*.ERD"}, QDir::Files)) {
    const QString base = copy.completeBaseName();
    // A lock that can be taken belongs to no living run; it is let go again at once.
    auto lock = LockOf(dir.filePath(base + ".lock"));
    if (!lock->tryLock(0)) continue;
    lock->unlock();
    TLeftover leftover;
    leftover.copy = copy.absoluteFilePath();
    QFile name(dir.filePath(base + ".name"));
    if (name.open(QIODevice::ReadOnly)) leftover.original = QFile::decodeName(name.readAll());
    leftover.written = copy.lastModified();
    out.push_back(leftover);
  }
  std::sort(out.begin(), out.end(),
            [](const TLeftover& a, const TLeftover& b) { return a.written > b.written; });
  return out;
}

void TRecovery::Discard(const TLeftover& leftover) {
  const QFileInfo copy(leftover.copy);
  const QDir dir = copy.dir();
  const QString base = copy.completeBaseName();
  QFile::remove(leftover.copy);
  QFile::remove(dir.filePath(base + ".name"));
  QFile::remove(dir.filePath(base + ".lock"));
}

bool OfferRecovery(TDiagramDocument& document, TRecovery& recovery) {
  const auto leftovers = TRecovery::Leftovers(recovery.Folder());
  if (leftovers.empty()) return false;
  const TRecovery::TLeftover& newest = leftovers.front();
  const QString shown = newest.original.isEmpty() ? QString(TDiagramDocument::kUntitled)
                                                  : QFileInfo(newest.original).fileName();
  const std::string question = "Tavix did not end cleanly while \"" + shown.toStdString() +
                               "\" was open. A recovery copy was written at " +
                               newest.written.toString("yyyy-MM-dd HH:mm:ss").toStdString() +
                               ".\n\nOpen it? (No deletes the copy; Cancel keeps it for the next start.)";
  switch (Messages().Question(question)) {
    case TMessageAnswer::Yes:
      if (!document.OpenCopy(QFile::encodeName(newest.copy).toStdString(),
                             QFile::encodeName(newest.original).toStdString()))
        return false;
      // This run's own copy holds the work from now on, before the old one goes.
      recovery.WriteCopy();
      TRecovery::Discard(newest);
      return true;
    case TMessageAnswer::No:
      TRecovery::Discard(newest);
      return false;
    default:
      return false;
  }
}

}  // namespace tavix
