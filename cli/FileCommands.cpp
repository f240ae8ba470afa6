#include "cli/CliSupport.h"
#include "platform/qt/SurfaceRender.h"

namespace tavix::cli {

int Resave(const TArguments& args) {
  const TParsed parsed = Parse(args, kZoomOptions);
  ExpectOperands(parsed, 2);
  TCliSurface surface;
  if (!ReadInto(*surface, parsed.operands[0])) return kExitFailed;
  ApplyZoom(*surface, parsed);
  if (!WriteTo(*surface, parsed.operands[1])) return kExitFailed;
  return Outcome();
}

int Merge(const TArguments& args) {
  const TParsed parsed = Parse(args, kZoomOptions);
  ExpectOperands(parsed, 3);
  TCliSurface surface;
  if (!ReadInto(*surface, parsed.operands[0])) return kExitFailed;
  if (!ReadInto(*surface, parsed.operands[1])) return kExitFailed;
  ApplyZoom(*surface, parsed);
  if (!WriteTo(*surface, parsed.operands[2])) return kExitFailed;
  return Outcome();
}

int Render(const TArguments& args) {
  std::vector<std::string> names = kZoomOptions;
  names.push_back("--mode");
  const TParsed parsed = Parse(args, names);
  ExpectOperands(parsed, 2);
  const TEntityDisplayMode mode = DisplayMode(parsed);
  TCliSurface surface;
  if (!ReadInto(*surface, parsed.operands[0])) return kExitFailed;
  surface->SetEntityDisplayMode(mode);
  ApplyZoom(*surface, parsed);
  std::string error;
  if (!RenderSurfaceToFile(*surface, parsed.operands[1], &error)) {
    Say(error);
    return kExitFailed;
  }
  return Outcome();
}

}  // namespace tavix::cli
