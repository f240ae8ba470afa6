// tavix-cli arrange: the window's Arrange on a file.
#include "arrange/Arrange.h"
#include "cli/CliSupport.h"

namespace tavix::cli {

// DisplayMode runs before the read, so an unknown --mode ends as a usage error with no file
// touched.
int Arrange(const TArguments& args) {
  const TParsed parsed = Parse(args, {"--mode"});
  ExpectOperands(parsed, 2);
  const TEntityDisplayMode mode = DisplayMode(parsed);
  TCliSurface surface;
  if (!ReadInto(*surface, parsed.operands[0])) return kExitFailed;
  surface->SetEntityDisplayMode(mode);
  // An empty diagram skips arranging and is still written; otherwise a result with Arranged false
  // ends the run with nothing written.
  if (surface->Entities.Count() && !ArrangeDiagram(*surface).Arranged) return kExitFailed;
  if (!WriteTo(*surface, parsed.operands[1])) return kExitFailed;
  return Outcome();
}

}  // namespace tavix::cli
