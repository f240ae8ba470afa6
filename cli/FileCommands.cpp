/*
 * Runs the commands that turn diagram files into another file: each parses its arguments, reads
 * into a new TCliSurface, applies the zoom and writes. Resave and Merge keep what could be read of
 * a corrupted file, while Render refuses it. The first step that fails ends the command, so no
 * output is written unless the reads before it succeeded.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "cli/CliSupport.h"
#include "surface/qt/SurfaceRender.h"

namespace tavix::cli {

int Resave(const TArguments& args) {
  const TParsed parsed = Parse(args, kZoomOptions);
  ExpectOperands(parsed, 2);
  TCliSurface surface;
  if (!ReadInto(*surface, parsed.operands[0], TCorruptedInput::SaveWhatWasRead)) return kExitFailed;
  ApplyZoom(*surface, parsed);
  if (!WriteTo(*surface, parsed.operands[1])) return kExitFailed;
  return Outcome();
}

int Merge(const TArguments& args) {
  const TParsed parsed = Parse(args, kZoomOptions);
  ExpectOperands(parsed, 3);
  TCliSurface surface;
  if (!ReadInto(*surface, parsed.operands[0], TCorruptedInput::SaveWhatWasRead)) return kExitFailed;
  // Reading into the surface that already holds BASE is what merges the two, so the order of these
  // reads matters.
  if (!ReadInto(*surface, parsed.operands[1], TCorruptedInput::SaveWhatWasRead)) return kExitFailed;
  ApplyZoom(*surface, parsed);
  if (!WriteTo(*surface, parsed.operands[2])) return kExitFailed;
  return Outcome();
}

namespace {

// A paint that ran out of memory inside Qt may leave Qt's locks held, so nothing is unwound
// and nothing more is drawn: the message goes out as it is (no allocation) and the run ends.
[[noreturn]] void EndOutOfMemory() {
  static const char text[] = "tavix-cli: There is not enough memory to finish this command.\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, sizeof text - 1);
  // Ends at once, without destructors or exit handlers, which might need the locks.
  std::_Exit(kExitFailed);
}

// --scale N: a whole number from 1 to kMaxRenderScale, for PNG pictures only.
int RenderScale(const TParsed& parsed, const std::string& out) {
  const auto text = parsed.Option("--scale");
  if (!text) return 1;
  // Two digits at most keep std::stoi in range; text that fails the test becomes 0, which the
  // range check below refuses.
  const bool digits = !text->empty() && text->size() <= 2 &&
                      std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
  const int scale = digits ? std::stoi(*text) : 0;
  if (scale < 1 || scale > kMaxRenderScale)
    throw TUsageError("--scale needs a whole number from 1 to " + std::to_string(kMaxRenderScale) +
                      ", not \"" + *text + "\"");
  // The extension is compared in lower case, so "Pic.PNG" counts as PNG. A scale of 1 is accepted
  // for other formats too, as it changes nothing.
  const std::size_t dot = out.rfind('.');
  std::string ext = dot == std::string::npos ? "" : out.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (scale != 1 && ext != "png") throw TUsageError("--scale applies to PNG images only");
  return scale;
}

}  // namespace

int Render(const TArguments& args) {
  std::vector<std::string> names = kZoomOptions;
  names.push_back("--mode");
  names.push_back("--scale");
  const TParsed parsed = Parse(args, names, {"--crop"});
  ExpectOperands(parsed, 2);
  // The mode and the scale are settled before the file is read, so a bad value ends the command
  // first.
  const TEntityDisplayMode mode = DisplayMode(parsed);
  TRenderOptions options;
  options.Scale = RenderScale(parsed, parsed.operands[1]);
  options.Crop = parsed.Switch("--crop");
  options.OutOfMemory = &EndOutOfMemory;
  TCliSurface surface;
  if (!ReadInto(*surface, parsed.operands[0])) return kExitFailed;
  surface->SetEntityDisplayMode(mode);
  ApplyZoom(*surface, parsed);
  if (const TResult drawn = RenderSurfaceToFile(*surface, parsed.operands[1], options); drawn.Failed()) {
    Say(drawn.Message());
    return kExitFailed;
  }
  return Outcome();
}

}  // namespace tavix::cli
