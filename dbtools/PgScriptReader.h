#pragma once

#include <string>
#include <vector>

#include "dbtools/DbAccess.h"
#include "dbtools/ScriptLines.h"
#include "platform/Cancellation.h"

namespace tavix {

// What a PostgreSQL script creates, in the shape the PostgreSQL driver reads from a database
// built by that script: tables (public's by their bare names, the others' as schema.table)
// in the driver's order, their columns in declaration order with the types as format_type
// writes them, NOT NULL, primary, unique and foreign keys (inline, out of line, in ALTER
// TABLE, default names as the server chooses them), views as entries without columns,
// domains and enums in creation order.
struct TPgScriptSchema {
  TCatalog Catalog;
  TUnusedStatements Unused;
};

// Parses `script` statement by statement as psql sends it (one statement parsed and freed at
// a time) with PostgreSQL's parser (libpg_query) and applies the statements in order. COPY
// ... FROM stdin data and psql's backslash commands are passed over. Raises EScriptError with
// the line for a syntax error, a NUL byte, a statement nested deeper than kMaxPgNesting, and
// for what the server would refuse here: a table or type made twice, a key on a column the
// table lacks, a second primary key, a change to a table that does not exist. Between
// statements it reads `cancel` and raises EDatabaseError("Cancelled.") once it is set.
TPgScriptSchema ReadPostgresScript(const std::string& script, const TCancelFlag* cancel = nullptr);

// The deepest nesting of a statement the import reads: brackets, chained operators, joins
// and set operations, counted from the text before the parser builds a tree of it. The
// parser's tree is walked recursively, so depth is bounded before it is made.
inline constexpr int kMaxPgNesting = 10000;

}  // namespace tavix
