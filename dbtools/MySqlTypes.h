#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavix {

// The model's type for a column type as MySQL and MariaDB write it in information_schema
// (COLUMN_TYPE: "int(11)", "tinyint(1)", "decimal(10,2)", "bigint(20) unsigned",
// "enum('a','b')"): a name the MySQL target builds back as the same type. Display widths of
// the integer types carry no meaning and are left out; tinyint(1) is the servers' BOOLEAN.
// A type the model has no name for is kept as the server wrote it.
std::string MySqlModelType(std::string_view columnType);

// The labels of a type text Enum('a','b''c') or Set('x') (quotes doubled inside a label), in
// their order; nothing when the text is not such a list. `kind` gets "ENUM" or "SET".
bool ParseLabelList(std::string_view text, std::string& kind, std::vector<std::string>& labels);

// A string literal MySQL reads back as `text` whatever its sql_mode: quotes doubled, and a
// backslash written as a character of its own.
std::string MySqlLiteral(std::string_view text);

}  // namespace tavix
