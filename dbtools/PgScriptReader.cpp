// A PostgreSQL script read as the server would run it into an empty database, as far as
// the catalog the PostgreSQL driver reads goes. The script is cut into statements where psql
// cuts it; each statement's parse tree comes from the server's own parser (libpg_query) as
// JSON (zero values and false flags left out) and is freed before the next is parsed.
#include "dbtools/PgScriptReader.h"

#include "dbtools/PgScriptScanner.h"
#include "dbtools/PgStatementApplier.h"

namespace tavix {

TPgScriptSchema ReadPostgresScript(const std::string& script, const TCancelFlag* cancel) {
  const TLineIndex lines(script);
  // The parser reads a C string: a NUL byte would end the script there, unseen.
  if (const auto nul = script.find('\0'); nul != std::string::npos)
    throw EScriptError(lines.Line(nul),
                       "a NUL byte (character 0), which PostgreSQL does not accept in a script");
  TPgScriptSchema out;
  pgscript::TStatementApplier reader(lines, out.Unused);
  pgscript::TPsqlScanner scanner(script, lines, out.Unused);
  std::string text;
  std::size_t begin = 0;
  while (scanner.Next(text, begin)) {
    if (IsCancelled(cancel)) throw EDatabaseError("Cancelled.");
    if (reader.Parse(text, begin)) scanner.SkipCopyData();
  }
  if (IsCancelled(cancel)) throw EDatabaseError("Cancelled.");
  out.Catalog = reader.Finish();
  return out;
}

}  // namespace tavix
