#pragma once

#include <string>
#include <vector>

#include "dbtools/DbAccess.h"
#include "dbtools/ScriptImport.h"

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

// Parses `script` with PostgreSQL's parser (libpg_query) and applies its statements in order.
// COPY ... FROM stdin data and psql's backslash commands are passed over. Raises EScriptError
// with the line for a syntax error and for what the server would refuse here: a table or
// type made twice, a key on a column the table lacks, a second primary key, a change to a
// table that does not exist.
TPgScriptSchema ReadPostgresScript(const std::string& script, const TCancelFlag* cancel = nullptr);

// The script with COPY data and backslash command lines blanked (line breaks kept), and
// each backslash command's line for the unused list.
std::string BlankPsqlLines(const std::string& script, std::vector<std::pair<std::string, int>>& commands);

}  // namespace tavix
