/*
 * Builds a new diagram from an SQL script. The whole file is read into memory, ImportScript fills
 * an empty surface from it, and the surface is saved. A failed import writes nothing.
 */
#include <fstream>
#include <sstream>

#include "cli/CliSupport.h"
#include "dbtools/ScriptImport.h"

namespace tavix::cli {

int Import(const TArguments& args) {
  const TParsed parsed = Parse(args, {"--dialect"});
  ExpectOperands(parsed, 2);
  const auto dialectName = parsed.Option("--dialect");
  // Parse treats --dialect as optional, so its absence is caught here; the dialect is not guessed
  // from the script.
  if (!dialectName) throw TUsageError("import needs --dialect sqlite or --dialect postgresql");
  const auto dialect = ScriptDialectNamed(*dialectName);
  if (!dialect) throw TUsageError("unknown dialect \"" + *dialectName + "\"; use sqlite or postgresql");
  const std::string& path = parsed.operands[0];
  // Binary mode passes the script's bytes on without line-end translation.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) {
    Say("Cannot read \"" + path + "\".");
    return kExitFailed;
  }
  if (!in.is_open()) {
    Say("Cannot read \"" + path + "\": no such file.");
    return kExitFailed;
  }
  TCliSurface surface;
  // A new diagram's page, as the window makes it: 8 by 10 inches at 96 dots per inch.
  surface->SetSize(8 * 96, 10 * 96);
  const TResultOf<TScriptImportSummary> imported = ImportScript(text.str(), *dialect, *surface, path);
  if (imported.Failed()) {
    Say(imported.Message());
    return kExitFailed;
  }
  // The summary is said before saving, so it appears even when the write then fails.
  for (const auto& line : imported.Value().Lines()) Say(line);
  if (!WriteTo(*surface, parsed.operands[1])) return kExitFailed;
  return Outcome();
}

}  // namespace tavix::cli
