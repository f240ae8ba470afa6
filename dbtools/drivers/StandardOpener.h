#pragma once

#include "dbtools/DbAccess.h"

namespace tavix {

// The drivers Tavix ships: "files" (Paradox and dBase tables in a folder), "sqlite" and
// "postgresql".
class TStandardOpener : public IDatabaseOpener {
 public:
  std::unique_ptr<IDatabase> Open(const TDatabaseSpec& dbEntry, ILoginPrompt* login) override;
};

}  // namespace tavix
