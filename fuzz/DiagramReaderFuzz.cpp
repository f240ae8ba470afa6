// Any input must end in one of the reader's outcomes: no crash, hang, runaway recursion or
// allocation out of proportion. What was read is written again and read back, which
// exercises the writer on every shape the reader can build.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "diagramfile/ErFile.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  TRecordingCanvas canvas;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TDrawingSurface surface;
  surface.SetMeasureCanvas(&canvas);
  if (ReadDiagram(text, surface) == TReadOutcome::NotADiagram) return 0;
  const std::string written = WriteDiagram(surface, 35000.5);
  TDrawingSurface again;
  again.SetMeasureCanvas(&canvas);
  ReadDiagram(written, again);
  return 0;
}
