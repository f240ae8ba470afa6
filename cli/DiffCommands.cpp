// tavix-cli diff: the differences between two models, each a diagram file or a database
// read by reverse engineering, as text, JSON or the migration script that brings the first
// to the second.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "dbtools/DatabaseSchema.h"
#include "dbtools/DbSession.h"
#include "dbtools/DiffOutput.h"
#include "dbtools/MigrationScript.h"
#include "dbtools/SchemaDiff.h"
#include "dbtools/drivers/StandardOpener.h"
#include "diagramfile/OutputFile.h"

namespace tavix::cli {

// Works in three stages: settle the target, format and renames; read each side into a
// TModelSchema; compare them and write the result. The usage errors thrown here all come before
// either model is read.
int Diff(const TArguments& args) {
  const TParsed parsed = Parse(args, {"--target", "--format", "--rename"}, {"--allow-drop"});
  if (parsed.operands.size() < 2 || parsed.operands.size() > 3)
    throw TUsageError("diff takes OLD NEW [OUT], each a diagram file or a database");
  TStandardOpener opener;
  const auto login = TerminalLogin();
  TDbSession session(LoadConfigSayingWarnings(), opener, login.get());
  bool database[2];
  for (int i = 0; i < 2; ++i) database[i] = NamesDatabase(parsed.operands[static_cast<std::size_t>(i)], session);

  // Without --target, a database on either side names it (the old side first).
  std::optional<TBuildTarget> target;
  if (const auto t = parsed.Option("--target"))
    target = TargetNamed(*t);
  else
    for (int i = 0; i < 2 && !target; ++i)
      if (database[i]) target = TargetOfDatabase(parsed.operands[static_cast<std::size_t>(i)], session);
  // The default follows the target: two diagram files without --target give text, while a target
  // from --target or from a database gives sql. With a target other than the three named below,
  // json or text has to be asked for.
  const std::string asked = parsed.Option("--format").value_or(target ? "sql" : "text");
  const auto format = OneOf(asked, {"sql", "json", "text"});
  if (!format) throw TUsageError("unknown format \"" + asked + "\" (sql, json or text)");
  // From here on the sql format implies a target, which the check below and WriteMigration rely on
  // when they dereference it.
  if (*format == "sql" && !target)
    throw TUsageError("--format sql needs --target SQLite, PostgreSQL or MySQL");
  if (*format == "sql" && *target != TBuildTarget::SQLite && *target != TBuildTarget::PostgreSQL &&
      *target != TBuildTarget::MySQL)
    throw TUsageError("migration scripts are written for SQLite, PostgreSQL and MySQL");
  TCompareOptions options;
  options.Target = target;
  // Goes through the options themselves because --rename may be repeated, and Option would return
  // the last one alone.
  for (const auto& [name, value] : parsed.options)
    if (name == "--rename" && !options.Renames.Add(value))
      throw TUsageError("--rename takes Old=New or Table.old=new, not \"" + value + "\"");

  TModelSchema schemas[2];
  for (int i = 0; i < 2; ++i) {
    const std::string& operand = parsed.operands[static_cast<std::size_t>(i)];
    // A new surface for each side: ReadInto merges into a surface that already holds a diagram, so
    // a shared one would mix the old model into the new.
    TCliSurface surface;
    if (!database[i]) {
      // A corrupted file is refused, since the tables that could not be read would look like
      // differences between the models.
      if (!ReadInto(*surface, operand)) return kExitFailed;
      schemas[i] = SchemaOf(*surface, target);
      continue;
    }
    TResultOf<TDatabaseSchema> read = ReadDatabaseSchema(operand, session, *surface);
    if (read.Failed()) {
      Say(read.Message());
      return kExitFailed;
    }
    // The operand in front tells which of the two sides a message is about.
    for (const auto& line : read.Value().Summary.ForeignKeysLeftOut) Say(operand + ": " + line);
    if (!read.Value().Summary.Extensions.empty()) Say(operand + ": " + read.Value().Summary.ExtensionsLine());
    schemas[i] = std::move(read.Value().Schema);
  }
  // The schemas are moved into the comparison, so `schemas` must not be read after this; what
  // follows works from `diff`.
  const TSchemaDiff diff = CompareSchemas(std::move(schemas[0]), std::move(schemas[1]), options);

  // The result is put together whole before any of it is written, so a failure up to this point
  // leaves no partial output.
  std::string out;
  if (*format == "json") {
    out = DiffJson(diff, parsed.operands[0], parsed.operands[1]);
  } else if (*format == "text") {
    for (const auto& line : DiffLines(diff)) out += line + "\n";
  } else {
    TMigrationOptions migration;
    // The switch is looked at here alone; with json or text it is accepted and changes nothing.
    migration.AllowDrop = parsed.Switch("--allow-drop");
    const TMigrationScript script = WriteMigration(diff, *target, migration);
    out = script.Text();
    for (const auto& note : diff.Notes) Say(note);
    for (const auto& note : script.Notes) Say(note);
    if (!script.LeftOut.empty())
      Say(std::to_string(script.LeftOut.size()) +
          " destructive statements left out of the script (written as comments); --allow-drop writes them");
  }
  if (parsed.operands.size() == 3) {
    const std::string& path = parsed.operands[2];
    if (const TResult written = WriteOutputFile(path, out); written.Failed()) {
      Say(written.Message());
      return kExitFailed;
    }
  } else {
    if (!WriteStandardOutput(out)) return kExitFailed;
  }
  // Differences are not a failure: unlike check, which exits 1 on findings, diff ends with kExitOk
  // when it has found some.
  return Outcome();
}

}  // namespace tavix::cli
