#include "app/DiagramDocument.h"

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
    : surface_(surface), dialogs_(dialogs) {
  notices_ = surface_.Notices.Subscribe([this](const TChangeNotice&) { SetModified(true); });
}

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

void TDiagramDocument::MakeUntitled() {
  file_name_ = kUntitled;
  surface_.DiagramName = kNewDiagramName;
  surface_.InvalidateAll();
}

bool TDiagramDocument::AskToSave() {
  if (!modified_) return true;
  switch (Messages().Question("Save changes to \"" + file_name_ + "\"?")) {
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

TDiagramDocument::TSaveOutcome TDiagramDocument::Save() {
  if (file_name_ == kUntitled) return SaveAs();
  const TResult result = SaveDiagramFile(surface_, file_name_, true);
  if (!result.Ok()) {
    Messages().Error(result.Message());
    return TSaveOutcome::Failed;
  }
  SetModified(false);
  if (OnSaved) OnSaved(file_name_);
  return TSaveOutcome::Saved;
}

TDiagramDocument::TSaveOutcome TDiagramDocument::SaveAs() {
  const auto name = dialogs_.SaveFileName(kSaveTitle, kFilter, file_name_);
  if (!name) return TSaveOutcome::Cancelled;
  const TResult result = SaveDiagramFile(surface_, *name, false);
  if (!result.Ok()) {
    // The document keeps the name of the file that still holds it.
    Messages().Error(result.Message());
    return TSaveOutcome::Failed;
  }
  SetFileName(*name);
  SetModified(false);
  ShowCaption();
  if (OnSaved) OnSaved(file_name_);
  return TSaveOutcome::Saved;
}

}  // namespace tavix
