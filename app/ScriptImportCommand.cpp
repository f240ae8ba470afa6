#include "app/ScriptImportCommand.h"

#include <QApplication>
#include <fstream>
#include <sstream>

#include "app/AppDialogs.h"
#include "app/DiagramDocument.h"
#include "dbtools/ScriptImport.h"
#include "platform/MessageService.h"
#include "platform/qt/BackgroundWork.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

constexpr const char* kTitle = "Tavix - Import SQL Script";
constexpr const char* kFilter = "SQL Scripts (*.SQL)|*.SQL|All Files (*.*)|*.*";

// A wait cursor while a long script is read and arranged.
class TBusy {
 public:
  // Qt keeps override cursors on a stack, so each one set needs exactly one restore; that is why
  // copying is ruled out.
  TBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusy() { QApplication::restoreOverrideCursor(); }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;
};

}  // namespace

void ImportScriptCommand(QWidget& window, TDiagramDocument& document, IAppDialogs& dialogs,
                         TDrawingSurface& surface) {
  const auto path = dialogs.OpenFileName(kTitle, kFilter);
  if (!path) return;
  const std::string name = FileNamePart(*path);
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    Messages().Error("Cannot read \"" + name + "\".");
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // The dialect the script looks like is offered first.
  const std::size_t guess = GuessScriptDialect(text.str()) == TScriptDialect::PostgreSql ? 1 : 0;
  const auto dialect =
      dialogs.ChooseItem(kTitle, "The script is written for:", {"SQLite", "PostgreSQL"}, guess);
  if (!dialect) return;
  // The script is read (run, for SQLite) on a worker thread: a script that runs long, or
  // for ever, leaves the window answering and can be cancelled. The diagram is built here.
  const std::string script_text = text.str();
  const TScriptDialect chosen = *dialect == 0 ? TScriptDialect::Sqlite : TScriptDialect::PostgreSql;
  std::optional<TResultOf<TScriptDatabase>> read;
  const bool finished =
      RunInBackground(&window, kTitle, QString("Reading \"%1\"").arg(QString::fromStdString(name)),
                      [&](const TCancelFlag& cancel, TWorkProgress&) {
                        read.emplace(ReadScriptForImport(script_text, chosen, name, &cancel));
                      });
  if (!finished || !read || (read->Failed() && read->Message() == kCancelledText)) return;
  TResultOf<TScriptDatabase>& script = *read;
  std::optional<TBusy> busy;
  if (script.Failed()) {
    surface.InvalidateAll();
    Messages().Error(script.Message());
    return;
  }
  if (!document.New()) return;
  busy.emplace();
  const TResultOf<TScriptImportSummary> built = BuildImportFromScript(std::move(script.Value()), surface);
  busy.reset();
  surface.InvalidateAll();
  if (built.Failed()) {
    Messages().Error(built.Message());
    return;
  }
  const std::vector<std::string> lines = built.Value().Lines();
  // A long summary is cut to what a message box can show.
  constexpr std::size_t kMaxLines = 40;
  std::string summary = "Imported \"" + name + "\".";
  for (std::size_t i = 0; i < lines.size() && i < kMaxLines; ++i) summary += "\n" + lines[i];
  if (lines.size() > kMaxLines) summary += "\n(" + std::to_string(lines.size() - kMaxLines) + " more lines)";
  Messages().Information(summary);
}

}  // namespace tavix
