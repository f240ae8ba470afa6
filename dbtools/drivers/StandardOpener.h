#pragma once

#include "dbtools/DbAccess.h"

namespace tavix {

// The drivers Tavix ships: "files" (Paradox and dBase tables in a folder), "sqlite" and
// "postgresql" and "mysql" (MariaDB and MySQL servers).
class TStandardOpener : public IDatabaseOpener {
 public:
  std::unique_ptr<IDatabase> Open(const TDatabaseSpec& dbEntry, ILoginPrompt* login) override;
};

}  // namespace tavix
