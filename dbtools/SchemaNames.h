#pragma once

#include <string>
#include <string_view>

namespace tavix {

// How a table of a server with schemas (PostgreSQL) is named in the model, so that every
// table has a name of its own and a build can find its schema again:
//
// - a table of the connection's current schema whose name holds no '.' keeps its bare
//   name, blanks and quotes included (Order Lines, it's "odd");
// - every other table is schema.table, and a part is written in double quotes, inner
//   quotes doubled, when it holds a '.' or a '"' or is empty.
//
// So table "p.q" of public is public."p.q" and table q of schema p is p.q. A name without
// a '.' is always one bare name; a name with one is read back by the second rule.
struct TSchemaTable {
  std::string Schema;  // empty: a bare name, the schema is the current one
  std::string Table;
};

std::string SchemaTableName(const std::string& schema, const std::string& table, bool currentSchema);

// Takes a name of the model apart by the rule above. A name holding a '.' that does not
// follow it (a.b.c, "open) is one bare name.
TSchemaTable SplitSchemaTableName(std::string_view name);

}  // namespace tavix
