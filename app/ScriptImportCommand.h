#pragma once

class QWidget;

namespace tavix {

class IAppDialogs;
class TDiagramDocument;
class TDrawingSurface;

// File menu "Import SQL Script…": the script file and its dialect (the one it looks like
// offered first) are asked for, the script is read, and only then is the open diagram closed (with its
// question) for an untitled one holding the imported model, arranged. The summary, or the script's error with
// its line, is shown in a message box; a script that cannot be read leaves the open diagram as it is. The
// script is read on a worker thread, with progress and Cancel shown over `window`; a cancelled read leaves
// the diagram as it is too, without a message.
void ImportScriptCommand(QWidget& window, TDiagramDocument& document, IAppDialogs& dialogs,
                         TDrawingSurface& surface);

}  // namespace tavix
