// Any input to the PostgreSQL script import must end in a model or in a script error with
// its line: no crash, hang, runaway recursion or other exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbtools/ScriptImport.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  TRecordingCanvas canvas;
  TDrawingSurface surface;
  surface.SetMeasureCanvas(&canvas);
  surface.SetSize(768, 960);
  const std::string script(reinterpret_cast<const char*>(data), size);
  try {
    ImportSqlScript(script, TScriptDialect::PostgreSql, surface);
  } catch (const EScriptError& e) {
    if (e.Line() < 1) std::abort();
  }
  return 0;
}
