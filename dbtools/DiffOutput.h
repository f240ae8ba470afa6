#pragma once

#include <string>
#include <vector>

#include "dbtools/SchemaDiff.h"

namespace tavix {

// The differences one per line ("Table added: Invoice"), or "No differences.".
std::vector<std::string> DiffLines(const TSchemaDiff& diff);

// The differences as JSON, in the form the README documents.
std::string DiffJson(const TSchemaDiff& diff, const std::string& oldName, const std::string& newName);

}  // namespace tavix
