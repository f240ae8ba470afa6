#pragma once

#include <functional>
#include <string>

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

  // The full name of the diagram's file; "new.ERD" while it has none.
  const std::string& FileName() const { return file_name_; }
  // "Tavix - " and the file-name part of FileName.
  std::string Caption() const;
  // Called with the new caption whenever a command sets it.
  std::function<void(const std::string&)> OnCaptionChange;

  // Asks "Save changes to ..." when the diagram holds an entity; true to go on.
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
  TSaveOutcome Save();
  TSaveOutcome SaveAs();

 private:
  void MakeUntitled();
  void ReadFile(const std::string& name);
  void SetFileName(const std::string& name);
  void ShowCaption();

  TDrawingSurface& surface_;
  IAppDialogs& dialogs_;
  std::string file_name_ = kUntitled;
};

// The text after the last "\", "/" or ":".
std::string FileNamePart(const std::string& path);

}  // namespace tavix
