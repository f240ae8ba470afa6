// Any input must end in one of the reader's outcomes: no crash, hang, runaway recursion or
// allocation out of proportion. A file read whole and without any message is also written
// again: that must read back whole without a message, and its next writing must be the
// same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "diagramfile/ErFile.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

namespace {

std::string ReadAndWrite(std::string_view text, tavix::TReadOutcome& outcome,
                         tavix::TRecordingCanvas& canvas) {
  tavix::TDrawingSurface surface;
  surface.SetMeasureCanvas(&canvas);
  outcome = tavix::ReadDiagram(text, surface).Value();
  return outcome == tavix::TReadOutcome::NotADiagram ? std::string() : tavix::WriteDiagram(surface, 35000.5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  TRecordingCanvas canvas;
  TReadOutcome outcome{};
  const std::string first =
      ReadAndWrite(std::string_view(reinterpret_cast<const char*>(data), size), outcome, canvas);
  if (outcome != TReadOutcome::Read || !messages.shown.empty()) return 0;
  const std::string second = ReadAndWrite(first, outcome, canvas);
  if (outcome != TReadOutcome::Read || !messages.shown.empty()) std::abort();
  if (ReadAndWrite(second, outcome, canvas) != second) std::abort();
  return 0;
}
