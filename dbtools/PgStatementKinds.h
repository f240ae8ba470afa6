#pragma once

// The kinds of the statements the model takes nothing from, as SQL writes them, by their
// parse nodes: "CREATE FUNCTION", "ALTER TABLE ADD CHECK".
#include <string>
#include <string_view>

#include "dbtools/PgParseTree.h"

namespace tavix::pgscript {

// "OBJECT_FOREIGN_TABLE": "FOREIGN TABLE".
std::string ObjectWords(const std::string& objtype);

// Statement kinds whose count needs nothing of the statement but its kind: the JSON of such
// a statement (an INSERT of many rows, say) is not read into a tree.
bool KindNeedsNothingMore(std::string_view kind);

// The kind of a statement the model does not use, as SQL writes it.
std::string StatementKind(std::string_view kind, const json& body);

// An ALTER TABLE subcommand, as SQL writes it.
std::string AlterWords(const json& cmd);

}  // namespace tavix::pgscript
