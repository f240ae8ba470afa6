#include "dbtools/drivers/StandardOpener.h"

#include <filesystem>

#include "dbtools/drivers/FileTablesDatabase.h"
#include "dbtools/drivers/PgDatabase.h"
#include "dbtools/drivers/SqliteDatabase.h"

namespace tavix {

std::unique_ptr<IDatabase> TStandardOpener::Open(const TDatabaseSpec& spec, ILoginPrompt* login) {
  if (spec.Driver == "files" || spec.Driver == "paradox" || spec.Driver == "dbase") {
    if (spec.Path.empty()) throw EDatabaseError("Database \"" + spec.Name + "\" names no folder.");
    return std::make_unique<TFileTablesDatabase>(spec.Path);
  }
  if (spec.Driver == "sqlite") {
    if (spec.Path.empty()) throw EDatabaseError("Database \"" + spec.Name + "\" names no file.");
    std::error_code ec;
    if (spec.CreateIfMissing && !std::filesystem::exists(spec.Path, ec)) CreateSampleDatabase(spec.Path);
    return std::make_unique<TSqliteDatabase>(spec.Path);
  }
  if (spec.Driver == "postgresql" || spec.Driver == "postgres")
    return std::make_unique<TPgDatabase>(spec, login);
  throw EDatabaseError("Database \"" + spec.Name + "\" has the unknown driver \"" + spec.Driver +
                       "\"; use files, sqlite or postgresql.");
}

}  // namespace tavix
