#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbtools/DdlDialect.h"

namespace tavix {

// A type name a server has, in capitals, with the number of numeric arguments it takes.
struct TServerTypeName {
  const char* Name;
  int MinArgs;
  int MaxArgs;
};

// PostgreSQL's: pg_catalog's base, range and multirange types (their array types aside)
// and the SQL spellings its grammar reads as them ("DOUBLE PRECISION", "TIME WITH TIME ZONE").
const std::vector<TServerTypeName>& PostgresTypeNames();
// MySQL 8's and MariaDB 10.11's, the numeric ones also with UNSIGNED, SIGNED and ZEROFILL.
const std::vector<TServerTypeName>& MySqlTypeNames();

// A type text as words with at most one group of numeric arguments among them:
// "time(3) with time zone" is "TIME WITH TIME ZONE" with 3, "decimal(10,2) unsigned" is
// "DECIMAL UNSIGNED" with 10, 2; nothing for any other text.
struct TTypeWords {
  std::string Base;  // upper case, single blanks
  std::vector<int> Args;
  bool ArgsLast = true;       // the arguments close the text
  std::size_t ArgsAfter = 0;  // words before the arguments
};
std::optional<TTypeWords> TypeWords(std::string_view text);

// Whether the target's server takes a column of this type text as it is written (the
// build's "written as it is"): SQLite takes any type name, the others their own.
bool TargetAcceptsType(TBuildTarget target, std::string_view text);

// Whether the target knows a model type (domains already resolved): the build writes it as
// a type of the target (SQLite keeps any name it takes as the column's declared type).
bool TargetKnowsType(TBuildTarget target, std::string_view type);

// Whether any SQL target knows it: the types reverse engineering, import and the build
// write. Of SQLite's, only the names that give a column its affinity by SQLite's rules
// (INT, CHAR, TEXT, BLOB, REAL... within them) or are its own (NUMERIC, DATE, BOOLEAN...).
bool AnyTargetKnowsType(std::string_view type);

}  // namespace tavix
