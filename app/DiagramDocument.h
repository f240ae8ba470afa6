#pragma once

#include <functional>
#include <memory>
#include <string>

#include "diagramfile/FileSystem.h"
#include "model/ChangeNotices.h"
#include "platform/MessageService.h"

class QFileSystemWatcher;
class QTimer;

namespace tavix {

class IAppDialogs;
class TDrawingSurface;

// The one open diagram as a document: its file name, the question before it is
// abandoned, and New, Open, Merge, Save and Save As. Holds no window, so the commands run
// in tests with scripted dialogs and the recording message service.
class TDiagramDocument {
 public:
  static constexpr const char* kUntitled = "new.ERD";
  static constexpr const char* kNewDiagramName = "Information Model V1.0";
  static constexpr const char* kFilter =
      "ERD Files (*.ERD)|*.ERD|Text Files (*.TXT)|*.TXT|All Files (*.*)|*.*";
  static constexpr const char* kOpenTitle = "Tavix - Open Diagram";
  static constexpr const char* kSaveTitle = "Tavix - Save Diagram As";

  enum class TSaveOutcome { Saved, Cancelled, Failed };

  TDiagramDocument(TDrawingSurface& surface, IAppDialogs& dialogs);
  ~TDiagramDocument();
  TDiagramDocument(const TDiagramDocument&) = delete;
  TDiagramDocument& operator=(const TDiagramDocument&) = delete;

  // The full name of the diagram's file; "new.ERD" while it has none.
  const std::string& FileName() const { return file_name_; }
  // "Tavix - " and the file-name part of FileName.
  std::string Caption() const;
  // Called with the new caption whenever a command sets it.
  std::function<void(const std::string&)> OnCaptionChange;
  // Called when New, Open or OpenFile has put another diagram on the surface (a new, an
  // opened or, after a failed read, an untitled one): what was done to the last one is
  // over.
  std::function<void()> OnReplaced;

  // Whether the diagram differs from its file (or, untitled, from the empty diagram): set
  // by every change notice of the surface, cleared by a save and by a new, opened or
  // emptied diagram. The window shows it in its title and the close query asks only when
  // it is set.
  //
  // An undo history keeps it in step with its own clean point: it marks that point when
  // OnSaved or OnOpened is called (and when a New empties the diagram), and after each
  // undo or redo it calls SetModified(false) when it stands at the marked point again and
  // SetModified(true) otherwise. The notices of the undone step set the flag first, so
  // SetModified(false) must come after the step is applied.
  bool Modified() const { return modified_; }
  void SetModified(bool modified);
  // Called whenever Modified turns.
  std::function<void(bool)> OnModifiedChange;
  // Called after every save that wrote the diagram to its file (Save, Save As, the Yes of
  // the question), with the file's full name; the diagram now equals that file.
  std::function<void(const std::string&)> OnSaved;
  // Called after a file was opened and read whole, with its full name.
  std::function<void(const std::string&)> OnOpened;

  // The diagram's file is watched from its reading or saving on. When another window or
  // program changes it, an unmodified diagram asks whether to open it again; a modified
  // one is told through OnDiskChange (a line for the status bar), and its next Save asks
  // before replacing the file. Save asks so whenever the file changed since it was read
  // or last saved here, whether or not the watch saw it.
  std::function<void(const std::string& text)> OnDiskChange;
  // Looks at the file now, as the watch does when the file changes.
  void DiskChange();

  // Asks "Save changes to ..." when the diagram was modified; true to go on.
  bool AskToSave();
  // AskToSave, then clears the surface when going on.
  bool CloseDiagram();
  // The main window's close query: the question only, the surface stays.
  bool CloseQuery() { return AskToSave(); }

  // CloseDiagram, then an untitled diagram; false when the question stopped it. Reverse
  // engineering starts this way too: its model is a new diagram, so that the next Save asks
  // for a name instead of writing over the file that was open.
  bool New();
  void Open();
  // Open without the dialog: the file named on the command line.
  void OpenFile(const std::string& name);
  void Merge();
  // Opens a recovery copy in place of the diagram (through the question): the diagram is
  // modified, under `original` (untitled when empty), so that a Save writes the work back
  // to its own file. False when the copy could not be read whole.
  bool OpenCopy(const std::string& copy, const std::string& original);
  TSaveOutcome Save();
  TSaveOutcome SaveAs();

 private:
  void MakeUntitled();
  void ReadFile(const std::string& name);
  void SetFileName(const std::string& name);
  void ShowCaption();
  TMessageAnswer Ask(const std::string& question);
  // The file as this document last read or wrote it is what is on disk now; watched.
  void Stamp();
  // False when the file changed on disk since Stamp and the user would not replace it.
  bool MayReplaceChangedFile();
  // Writes the diagram to `name` with a backup of what is there; false after a failure,
  // which is shown.
  bool Write(const std::string& name);

  TDrawingSurface& surface_;
  IAppDialogs& dialogs_;
  std::string file_name_ = kUntitled;
  bool modified_ = false;
  TChangeNotices::TSubscription notices_;
  // The file's stamp when it was last read or written here; not `exists` when the document
  // has no file (untitled) or its file was never read whole.
  TFileStamp stamp_;
  // The last change on disk told, so that one change is told once.
  TFileStamp told_;
  std::unique_ptr<QFileSystemWatcher> watcher_;
  // A program that writes the file in place makes many changes: the file is looked at once
  // they have settled.
  std::unique_ptr<QTimer> settle_;
  bool asking_ = false;  // one of the document's questions is open
};

// The text after the last "\", "/" or ":".
std::string FileNamePart(const std::string& path);

}  // namespace tavix
