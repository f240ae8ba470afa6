#pragma once

#include <string>
#include <string_view>

#include "dbtools/DbAccess.h"

namespace tavix {

// The model's type for a column read from a database of kind `driver` (IDatabase::Driver):
// a name of the model where it has one that the build writes back as the same type on the
// same kind of database ("Decimal(10,2)", "VarChar(40)", "BigInt", "TimestampTz",
// "Integer[]"), the domain or enum the column uses, and otherwise the type as the database
// wrote it. Never "Unknown": only a driver that gives no declared type (the file tables)
// falls back to the type name of the field's kind.
std::string ModelColumnType(const std::string& driver, const TFieldDef& field);

// The same for a type text alone (a domain's base type).
std::string ModelTypeName(const std::string& driver, std::string_view declared);

// The model type of an enum: "Enum('a','b')", labels as SQL literals in their order.
std::string EnumTypeText(const std::vector<std::string>& labels);

}  // namespace tavix
