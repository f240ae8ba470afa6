#include "app/DiagramDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <utility>

#include "app/AppDialogs.h"
#include "diagramfile/ErFile.h"
#include "platform/MessageService.h"
#include "surface/DrawingSurface.h"

namespace tavix {

std::string FileNamePart(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

TDiagramDocument::TDiagramDocument(TDrawingSurface& surface, IAppDialogs& dialogs)
    : surface_(surface),
      dialogs_(dialogs),
      watcher_(std::make_unique<QFileSystemWatcher>()),
      settle_(std::make_unique<QTimer>()) {
  notices_ = surface_.Notices.Subscribe([this](const TChangeNotice&) { SetModified(true); });
  settle_->setSingleShot(true);
  settle_->setInterval(200);
  QObject::connect(settle_.get(), &QTimer::timeout, settle_.get(), [this] { DiskChange(); });
  QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, watcher_.get(),
                   [this](const QString& path) {
                     // A file replaced by a rename (every safe save) is no longer the one watched.
                     if (!watcher_->files().contains(path) && QFileInfo::exists(path))
                       watcher_->addPath(path);
                     settle_->start();
                   });
}

TDiagramDocument::~TDiagramDocument() = default;

void TDiagramDocument::SetModified(bool modified) {
  if (modified == modified_) return;
  modified_ = modified;
  if (OnModifiedChange) OnModifiedChange(modified_);
}

std::string TDiagramDocument::Caption() const { return "Tavix - " + FileNamePart(file_name_); }

void TDiagramDocument::ShowCaption() {
  if (OnCaptionChange) OnCaptionChange(Caption());
}

// Kept whole: a path cut short would name another file, and Save would write there.
void TDiagramDocument::SetFileName(const std::string& name) { file_name_ = name; }

// The document's questions run the event loop: a change on disk heard meanwhile waits for
// the answer, so that no second question opens over the first and no reading of the file
// comes in the middle of a save.
TMessageAnswer TDiagramDocument::Ask(const std::string& question) {
  const bool already = std::exchange(asking_, true);
  const TMessageAnswer answer = Messages().Question(question);
  asking_ = already;
  return answer;
}

void TDiagramDocument::Stamp() {
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  stamp_ = file_name_ == kUntitled ? TFileStamp() : FileStampOf(file_name_);
  told_ = stamp_;
  if (stamp_.exists) watcher_->addPath(QFile::decodeName(file_name_.c_str()));
}

void TDiagramDocument::DiskChange() {
  if (asking_) {
    settle_->start();
    return;
  }
  if (!stamp_.exists) return;
  const TFileStamp now = FileStampOf(file_name_);
  if (now == stamp_ || now == told_) return;
  told_ = now;
  const std::string quoted = "\"" + file_name_ + "\"";
  if (!now.exists) {
    if (OnDiskChange) OnDiskChange("The file " + quoted + " was removed from disk; Save writes it again.");
    return;
  }
  if (!modified_) {
    if (Ask("The file " + quoted +
            " was changed on disk by another window or program.\n\nOpen it again? (No "
            "keeps the diagram shown; Save then asks before replacing the file.)") == TMessageAnswer::Yes)
      OpenFile(file_name_);
    return;
  }
  if (OnDiskChange)
    OnDiskChange("The file " + quoted +
                 " was changed on disk by another window or program; Save asks before replacing it.");
}

bool TDiagramDocument::MayReplaceChangedFile() {
  const TFileStamp now = FileStampOf(file_name_);
  // A file that is gone holds nothing to lose; a file never read whole here is not compared.
  if (!stamp_.exists || !now.exists || now == stamp_) return true;
  return Ask("The file \"" + file_name_ +
             "\" was changed on disk by another window or program since it was opened or "
             "last saved here.\n\nReplace it with this diagram? (What is on disk now is kept "
             "as \"" +
             FileNamePart(BackupFileName(file_name_)) + "\".)") == TMessageAnswer::Yes;
}

void TDiagramDocument::MakeUntitled() {
  file_name_ = kUntitled;
  Stamp();
  surface_.DiagramName = kNewDiagramName;
  surface_.InvalidateAll();
}

bool TDiagramDocument::AskToSave() {
  if (!modified_) return true;
  switch (Ask("Save changes to \"" + file_name_ + "\"?")) {
    case TMessageAnswer::Yes:
      // A save that was cancelled or failed keeps the diagram: going on would lose it.
      return Save() == TSaveOutcome::Saved;
    case TMessageAnswer::No:
      return true;
    default:
      return false;
  }
}

bool TDiagramDocument::CloseDiagram() {
  if (!AskToSave()) return false;
  surface_.Clear();
  SetModified(false);
  return true;
}

bool TDiagramDocument::New() {
  if (!CloseDiagram()) return false;
  MakeUntitled();
  ShowCaption();
  if (OnReplaced) OnReplaced();
  return true;
}

void TDiagramDocument::Open() {
  if (!CloseDiagram()) return;
  const auto name = dialogs_.OpenFileName(kOpenTitle, kFilter);
  if (!name)
    MakeUntitled();
  else
    ReadFile(*name);
  ShowCaption();
  if (OnReplaced) OnReplaced();
}

void TDiagramDocument::OpenFile(const std::string& name) {
  if (!CloseDiagram()) return;
  ReadFile(name);
  ShowCaption();
  if (OnReplaced) OnReplaced();
}

void TDiagramDocument::ReadFile(const std::string& name) {
  const TReadResult result = ReadDiagramFile(surface_, name);
  if (result.Failed()) Messages().Error(result.Message());
  // A file the reader rejected does not become the document's name: a later Save must
  // not turn it into the backup of whatever is left on the surface.
  // What a corrupted file gave before the fault stays on the surface, untitled.
  // What a corrupted file gave is in no file as it is now: it counts as a change.
  const bool corrupted = result.Value() == TReadOutcome::Corrupted;
  if (result.Ok())
    SetFileName(name);
  else if (corrupted)
    file_name_ = kUntitled;
  else
    MakeUntitled();
  Stamp();
  SetModified(corrupted);
  surface_.InvalidateAll();
  if (result.Ok() && OnOpened) OnOpened(name);
}

bool TDiagramDocument::OpenCopy(const std::string& copy, const std::string& original) {
  if (!CloseDiagram()) return false;
  const TReadResult result = ReadDiagramFile(surface_, copy);
  if (result.Failed()) Messages().Error(result.Message());
  const bool whole = result.Ok();
  if (!whole && result.Value() != TReadOutcome::Corrupted) {
    MakeUntitled();
  } else {
    file_name_ = whole && !original.empty() ? original : kUntitled;
    SetModified(true);
  }
  // What the ended run read of the file is not known: the file as it is now is the one
  // a Save replaces.
  Stamp();
  surface_.InvalidateAll();
  ShowCaption();
  if (OnReplaced) OnReplaced();
  return whole;
}

void TDiagramDocument::Merge() {
  const auto name = dialogs_.OpenFileName(kOpenTitle, kFilter);
  if (!name) return;
  const TReadResult result = ReadDiagramFile(surface_, *name);
  if (result.Failed()) Messages().Error(result.Message());
  surface_.InvalidateAll();
}

bool TDiagramDocument::Write(const std::string& name) {
  const TResult result = SaveDiagramFile(surface_, name, true);
  if (!result.Ok()) Messages().Error(result.Message());
  return result.Ok();
}

TDiagramDocument::TSaveOutcome TDiagramDocument::Save() {
  if (file_name_ == kUntitled) return SaveAs();
  if (!MayReplaceChangedFile()) return TSaveOutcome::Cancelled;
  if (!Write(file_name_)) return TSaveOutcome::Failed;
  Stamp();
  SetModified(false);
  if (OnSaved) OnSaved(file_name_);
  return TSaveOutcome::Saved;
}

TDiagramDocument::TSaveOutcome TDiagramDocument::SaveAs() {
  const auto name = dialogs_.SaveFileName(kSaveTitle, kFilter, file_name_);
  if (!name) return TSaveOutcome::Cancelled;
  // The question every desktop program asks; the file replaced is kept as the backup, as
  // Save keeps it.
  const QFileInfo chosen(QFile::decodeName(name->c_str()));
  if ((chosen.exists() || chosen.isSymLink()) && !chosen.isDir() &&
      Ask("The file \"" + *name + "\" already exists.\n\nReplace it? (What it holds now is kept as \"" +
          FileNamePart(BackupFileName(*name)) + "\".)") != TMessageAnswer::Yes)
    return TSaveOutcome::Cancelled;
  // The document keeps the name of the file that still holds it after a failure.
  if (!Write(*name)) return TSaveOutcome::Failed;
  SetFileName(*name);
  Stamp();
  SetModified(false);
  ShowCaption();
  if (OnSaved) OnSaved(file_name_);
  return TSaveOutcome::Saved;
}

}  // namespace tavix
