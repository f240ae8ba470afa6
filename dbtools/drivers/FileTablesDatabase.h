#pragma once

#include <string>
#include <vector>

#include "dbtools/DbAccess.h"

namespace tavix {

// A folder whose Paradox (.DB) and dBase (.DBF) files are the tables, listed with their
// extensions. Only files that are in the folder's listing can be opened, so a table name
// never reaches outside the folder.
class TFileTablesDatabase : public IDatabase {
 public:
  explicit TFileTablesDatabase(const std::string& folder);

  bool IsSqlBased() const override { return false; }
  std::vector<std::string> TableNames(bool withSystemTables) override;
  std::vector<TFieldDef> Fields(const std::string& table) override;

 private:
  std::string folder_;
  std::vector<std::string> listed_;  // the last listing; tables are opened from it
};

// The fields of one Paradox table (key fields: the primary index's leading fields).
std::vector<TFieldDef> ReadParadoxFields(const std::string& path);
// The fields of one dBase table (no key index).
std::vector<TFieldDef> ReadDbaseFields(const std::string& path);

// Kind mappings of the two formats, by the formats' own type codes.
TFieldDef ParadoxField(const std::string& name, int type, int length);
TFieldDef DbaseField(const std::string& name, char nativeType, int width, int decimals);

}  // namespace tavix
