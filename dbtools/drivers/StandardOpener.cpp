/*
 * Chooses the driver class for a database entry by comparing its driver string exactly, so case
 * matters, and hands back the new object to the caller. File and folder drivers need a path and
 * are refused without one; the server drivers get the whole entry and the login prompt. A string
 * that matches none raises EDatabaseError.
 */
#include "dbtools/drivers/StandardOpener.h"

#include <filesystem>

#include "dbtools/drivers/FileTablesDatabase.h"
#include "dbtools/drivers/MariaDbDatabase.h"
#include "dbtools/drivers/PgDatabase.h"
#include "dbtools/drivers/SqliteDatabase.h"

namespace tavix {

std::unique_ptr<IDatabase> TStandardOpener::Open(const TDatabaseSpec& dbEntry, ILoginPrompt* login) {
  if (dbEntry.Driver == "files" || dbEntry.Driver == "paradox" || dbEntry.Driver == "dbase") {
    if (dbEntry.Path.empty()) throw EDatabaseError("Database \"" + dbEntry.Name + "\" names no folder.");
    return std::make_unique<TFileTablesDatabase>(dbEntry.Path);
  }
  if (dbEntry.Driver == "sqlite") {
    if (dbEntry.Path.empty()) throw EDatabaseError("Database \"" + dbEntry.Name + "\" names no file.");
    std::error_code ec;
    // Only for a path not there yet: CreateSampleDatabase renames its file onto the path and would
    // replace an existing database.
    if (dbEntry.CreateIfMissing && !std::filesystem::exists(dbEntry.Path, ec))
      CreateSampleDatabase(dbEntry.Path);
    return std::make_unique<TSqliteDatabase>(dbEntry.Path);
  }
  if (dbEntry.Driver == "postgresql" || dbEntry.Driver == "postgres")
    return std::make_unique<TPgDatabase>(dbEntry, login);
  if (dbEntry.Driver == "mysql" || dbEntry.Driver == "mariadb")
    return std::make_unique<TMariaDbDatabase>(dbEntry, login);
  throw EDatabaseError("Database \"" + dbEntry.Name + "\" has the unknown driver \"" + dbEntry.Driver +
                       "\"; use files, sqlite, postgresql or mysql.");
}

}  // namespace tavix
