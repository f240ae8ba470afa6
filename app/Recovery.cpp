#include "app/Recovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <algorithm>
#include <atomic>

#include "app/DiagramDocument.h"
#include "app/Settings.h"
#include "diagramfile/ErFile.h"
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
  notices_ = surface_.Notices.Subscribe([this](const TChangeNotice&) { changed_ = true; });
  timer_.setInterval(std::max(intervalMs, 0));
  connect(&timer_, &QTimer::timeout, this, [this] { WriteCopy(); });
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

// The lock is taken with the first copy, so a run that never writes one leaves no trace.
bool TRecovery::EnsureLocked() {
  if (lock_) return true;
  if (!QDir().mkpath(folder_)) return false;
  QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  auto lock = LockOf(PathOf(".lock"));
  if (!lock->tryLock(0)) return false;
  lock_ = std::move(lock);
  return true;
}

bool TRecovery::Failed(const std::string& why) {
  if (!failing_ && OnWriteFailed)
    OnWriteFailed("The recovery copy could not be written. " + why + " Save the diagram to keep your work.");
  failing_ = true;
  return false;
}

namespace {

std::string Native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

std::string CannotWrite(const QSaveFile& file) {
  return "Cannot write \"" + Native(file.fileName()) + "\": " + file.errorString().toStdString() + ".";
}

}  // namespace

bool TRecovery::WriteCopy() {
  if (!document_.Modified() || !changed_) return false;
  if (!EnsureLocked()) return Failed("Cannot make or lock the folder \"" + Native(folder_) + "\".");
  QSaveFile name(PathOf(".name"));
  if (!name.open(QIODevice::WriteOnly)) return Failed(CannotWrite(name));
  const std::string original =
      document_.FileName() == TDiagramDocument::kUntitled ? "" : document_.FileName();
  name.write(original.data(), static_cast<qint64>(original.size()));
  if (!name.commit()) return Failed(CannotWrite(name));
  // The safe save: a failed write leaves the previous copy whole.
  if (const TResult saved = SaveDiagramFile(surface_, QFile::encodeName(CopyPath()).toStdString(), false);
      saved.Failed())
    return Failed(saved.Message());
  changed_ = false;
  failing_ = false;
  return true;
}

void TRecovery::RemoveCopy() {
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
