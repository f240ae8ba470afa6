#pragma once

#include <string_view>

namespace tavix {

// A word's place among PostgreSQL's keywords. Unreserved keywords stand anywhere as plain
// names; column-name keywords not as type or function names; type-and-function-name
// keywords not as table or column names; reserved ones nowhere.
enum class TPgKeyword { None, Unreserved, ColumnName, TypeFunctionName, Reserved };

// From the server's own keyword list (through libpg_query); ASCII letters folded.
TPgKeyword PostgresKeyword(std::string_view word);

// Words MySQL and MariaDB reserve (ASCII letters folded).
bool IsMySqlReservedWord(std::string_view word);

}  // namespace tavix
