#pragma once

// Names and types as the server writes them: quoted names, the names it gives constraints,
// and a type's text as format_type writes it.
#include <string>
#include <vector>

#include "dbtools/PgParseTree.h"

namespace tavix::pgscript {

// As the server quotes a name in a type's text.
std::string QuoteIdent(const std::string& s);

std::string Quoted(const std::string& s);

// The server's makeObjectName: name1_name2_label cut to 63 bytes, the longer part first.
std::string ObjectName(const std::string& name1, const std::string& name2, const std::string& label);

// Column names joined by '_', as the server names constraints after them (at most 63 bytes).
std::string NameAddition(const std::vector<std::string>& columns);

// A column's type as the driver reads it.
struct TColumnType {
  std::string Declared;  // as format_type writes it
  std::string UserType;  // the domain or enum, as the catalog names it
  std::string Typname;   // the (base) type's internal name, for the field's kind
  int Typmod = -1;
  bool Serial = false;
};

std::vector<long long> Typmods(const json& typeName);

std::string ModText(const std::vector<long long>& mods);

// A built-in type by its internal name: the text format_type writes for it, and the type
// modifier the server keeps. False for a name that is not one of these.
bool BuiltinType(const std::string& name, const std::vector<long long>& mods, std::string& text, int& typmod);

}  // namespace tavix::pgscript
