// tavix-cli arrange: the window's Arrange on a file.
#include <map>

#include "arrange/Arrange.h"
#include "cli/CliSupport.h"

namespace tavix::cli {

int Arrange(const TArguments& args) {
  const TParsed parsed = Parse(args, {"--mode"});
  ExpectOperands(parsed, 2);
  static const std::map<std::string, TEntityDisplayMode> kModes = {
      {"name", emName}, {"keys", emPrimaryKey}, {"attributes", emAttributes}, {"schema", emSchema}};
  TEntityDisplayMode mode = emAttributes;
  if (const auto m = parsed.Option("--mode")) {
    const auto it = kModes.find(*m);
    if (it == kModes.end())
      throw TUsageError("unknown mode \"" + *m + "\" (name, keys, attributes or schema)");
    mode = it->second;
  }
  TCliSurface surface;
  if (!ReadInto(*surface, parsed.operands[0])) return kExitFailed;
  surface->SetEntityDisplayMode(mode);
  if (surface->Entities.Count() && !ArrangeDiagram(*surface).Arranged) return kExitFailed;
  if (!WriteTo(*surface, parsed.operands[1])) return kExitFailed;
  return Outcome();
}

}  // namespace tavix::cli
