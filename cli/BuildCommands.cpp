/*
 * Generates the tables of a diagram file for two commands: one only writes an SQL script, the
 * other also runs it in a database or, for a target without SQL, makes table files in a folder.
 * Both share one argument parser and one choice of entities. Wrong usage is thrown as TUsageError,
 * while failures met during the work are said and returned as kExitFailed. The building command
 * goes from cheap checks to lasting effects: script folder, database entry, target, script file,
 * and last the statements themselves.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "cli/CliSupport.h"
#include "dbtools/DatabaseConfig.h"
#include "dbtools/DbSession.h"
#include "dbtools/DdlFiles.h"
#include "dbtools/DdlRun.h"
#include "dbtools/DdlScript.h"
#include "dbtools/DdlSelection.h"
#include "dbtools/drivers/StandardOpener.h"
#include "diagramfile/OutputFile.h"
#include "platform/TextRules.h"

namespace tavix::cli {

namespace {

// One switch per check box of the build dialog's Options page, away from its first state.
struct TBuildSwitch {
  const char* name;
  // A pointer to member, so one loop in ParseBuild can set whichever option a switch names.
  bool TBuildOptions::*option;
  // What the option becomes when the switch is given; without the switch it keeps the default of
  // TBuildOptions.
  bool value;
};

const TBuildSwitch kBuildSwitches[] = {
    {"--no-create-table", &TBuildOptions::CreateTable, false},
    {"--drop-table", &TBuildOptions::DropTable, true},
    {"--no-pk-index", &TBuildOptions::PrimaryKeyIndex, false},
    {"--no-fk-index", &TBuildOptions::ForeignKeyIndex, false},
    {"--no-create-domain", &TBuildOptions::CreateDomain, false},
};

struct TBuildArguments {
  std::vector<std::string> operands;
  TBuildOptions options;
  std::optional<std::string> target;
  std::optional<std::string> tables;
  std::optional<std::string> destination;
};

// The switch names come from kBuildSwitches, so a new row there is both accepted and applied. Only
// build lists --destination as an option with a value; ddl takes its output file as an operand.
TBuildArguments ParseBuild(const TArguments& args, bool withDestination) {
  std::vector<std::string> switches;
  for (const TBuildSwitch& s : kBuildSwitches) switches.push_back(s.name);
  std::vector<std::string> valued = {"--target", "--tables"};
  if (withDestination) valued.push_back("--destination");
  const TParsed parsed = Parse(args, valued, switches);
  TBuildArguments out;
  out.operands = parsed.operands;
  for (const TBuildSwitch& s : kBuildSwitches)
    if (parsed.Switch(s.name)) out.options.*(s.option) = s.value;
  out.target = parsed.Option("--target");
  out.tables = parsed.Option("--tables");
  out.destination = parsed.Option("--destination");
  return out;
}

// --tables LIST: entity names separated by commas; every entity without it.
std::vector<std::string> Selection(const TDrawingSurface& surface, const std::optional<std::string>& list) {
  if (!list) return ListTexts(surface.Entities);
  std::vector<std::string> names;
  std::stringstream in(*list);
  // Names are matched as written, with no trimming: "A, B" looks up "A" and " B". An empty list
  // gives no names at all, unlike a missing one, which gives every entity.
  for (std::string name; std::getline(in, name, ',');) {
    // An unknown name is said and left out, and the rest of the list still goes on. A name given
    // twice is kept twice.
    if (surface.Entities.IndexOf(name) < 0)
      Say("no entity \"" + name + "\" in the diagram");
    else
      names.push_back(name);
  }
  return names;
}

// Why no file can be made in `folder` (it is missing, not a folder or not writable), or
// nothing when one can.
std::string WhyFolderCannotTake(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return std::strerror(ENOTDIR);
  // Making a file in a folder takes both write and search permission on it, hence the two flags.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return {};
}

bool WriteText(const std::string& path, const std::string& text) {
  const TResult written = WriteOutputFile(path, text);
  if (written.Failed()) Say(written.Message());
  return written.Ok();
}

// The target a database's kind takes when --target is not given.
TBuildTarget TargetOf(const TDatabaseSpec& dbEntry) {
  if (dbEntry.Driver == "sqlite") return TBuildTarget::SQLite;
  if (dbEntry.Driver == "postgresql") return TBuildTarget::PostgreSQL;
  if (dbEntry.Driver == "mysql") return TBuildTarget::MySQL;
  // Any other driver, table file folders among them, ends here.
  return TBuildTarget::Paradox;
}

}  // namespace

int Ddl(const TArguments& args) {
  const TBuildArguments parsed = ParseBuild(args, false);
  if (parsed.operands.size() != 2 || !parsed.target)
    throw TUsageError("ddl takes IN.ERD --target NAME OUT.SQL");
  const TBuildTarget target = TargetNamed(*parsed.target);
  // A target without SQL has no script to write, so it is refused before the diagram is read.
  if (!TargetInfo(target).Sql) throw TUsageError(*parsed.target + " builds table files: use build");
  TCliSurface surface;
  if (!ReadInto(*surface, parsed.operands[0])) return kExitFailed;
  const TDdlScript script =
      GenerateScript(*surface, target, parsed.options, Selection(*surface, parsed.tables));
  for (const auto& note : script.Notes) Say(note);
  if (!WriteText(parsed.operands[1], script.Text())) return kExitFailed;
  return Outcome();
}

int Build(const TArguments& args) {
  const TBuildArguments parsed = ParseBuild(args, true);
  if (parsed.operands.size() != 2) throw TUsageError("build takes IN.ERD DATABASE");
  TCliSurface surface;
  if (!ReadInto(*surface, parsed.operands[0])) return kExitFailed;
  const std::string& database = parsed.operands[1];
  TStandardOpener opener;
  // No prompt: a server that needs a password takes it from the user's PostgreSQL password
  // file or MySQL option file.
  TDbSession session(LoadConfigSayingWarnings(), opener, nullptr);
  // The script's folder is checked before anything is made: a new database file is not
  // left behind by a build whose script cannot be written.
  const std::string path = (std::filesystem::path(parsed.destination.value_or(".")) /
                            (ScriptFileName(database, surface->DiagramName) + ".sql"))
                               .string();
  if (const std::string cause = WhyFolderCannotTake(parsed.destination.value_or(".")); !cause.empty()) {
    Say(CannotWriteMessage(path, cause));
    return kExitFailed;
  }
  // --target SQLite with the name of a file that does not exist yet: a new database.
  if (parsed.target) {
    // Comes before EntryOf, so that the lookup below can find a database made here. A success with
    // an empty text has nothing to report.
    const TResultOf<std::string> made =
        CreateMissingSqliteDatabase(TargetNamed(*parsed.target), database, session);
    if (made.Failed()) {
      Say(made.Message());
      return kExitFailed;
    }
    if (!made.Value().empty()) Say(made.Value());
  }
  const TResultOf<TDatabaseSpec> dbEntry = session.EntryOf(database);
  if (dbEntry.Failed()) {
    Say(dbEntry.Message());
    return kExitFailed;
  }
  // An explicit --target wins over the kind the database's driver suggests.
  const TBuildTarget target = parsed.target ? TargetNamed(*parsed.target) : TargetOf(dbEntry.Value());
  const std::vector<std::string> tables = Selection(*surface, parsed.tables);
  // Table files are made directly in the entry's folder: no script is written, and of the build
  // options only DropTable is passed on.
  if (!TargetInfo(target).Sql) {
    if (dbEntry.Value().Driver != "files") {
      Say(database + " is not a folder of table files");
      return kExitFailed;
    }
    const TResultOf<TFileBuild> files =
        BuildTableFiles(*surface, target, tables, dbEntry.Value().Path, parsed.options.DropTable);
    // Said before the result is checked, so a failed build still shows the progress it recorded.
    for (const auto& line : files.Value().Progress) Say(line);
    return files.Ok() ? Outcome() : kExitFailed;
  }
  const TDdlScript script = GenerateScript(*surface, target, parsed.options, tables);
  for (const auto& note : script.Notes) Say(note);
  // Written before the database is tried, so the script stays on disk when it can't be run or
  // fails part way; the command still returns kExitFailed then.
  if (!WriteText(path, script.Text())) return kExitFailed;
  Say("script written: " + path);
  const std::string why = WhyNotRun(target, database, session);
  if (!why.empty()) {
    Say("the script was not run: " + why);
    return kExitFailed;
  }
  const TResultOf<IDatabase*> opened = session.OpenDatabase(database);
  if (opened.Failed()) {
    Say(opened.Message());
    return kExitFailed;
  }
  TDatabaseExecutor executor(*opened.Value());
  const TRunResult run = RunScript(executor, script, {});
  if (run.Failed()) {
    Say(run.Message());
    return kExitFailed;
  }
  Say("script applied: " + std::to_string(run.Value()) + " statements");
  return Outcome();
}

}  // namespace tavix::cli
