#include "reports/ModelCheck.h"

#include "platform/TextRules.h"
#include "surface/DrawingSurface.h"

namespace tavix {

const std::vector<std::string>& BaseDataTypes() {
  static const std::vector<std::string> types = {
      "BINARY", "BLOB",  "BOOLEAN",  "BYTE",    "CHAR",       "DATE",        "DATETIME", "DECIMAL",
      "DOUBLE", "FLOAT", "INT",      "INTEGER", "LONGBINARY", "LONGVARCHAR", "MONEY",    "NUMERIC",
      "NUMBER", "REAL",  "SMALLINT", "TEXT",    "TIME",       "TIMESTAMP",   "VARCHAR"};
  return types;
}

std::string BaseTypeName(std::string_view dataType) {
  const auto paren = dataType.find('(');
  return std::string(paren == std::string_view::npos ? dataType : dataType.substr(0, paren));
}

namespace {

bool IsBaseType(std::string_view name) {
  for (const std::string& t : BaseDataTypes())
    if (SameText(t, name)) return true;
  return false;
}

void CheckAttributes(const TEntity& entity, const TAttributeList& list, const char* kind,
                     const TDrawingSurface& surface, std::vector<std::string>& out) {
  for (const auto& entry : list) {
    const std::string base = BaseTypeName(entry.Object->ColumnType());
    if (IsBaseType(base) || surface.Domains.IndexOf(base) >= 0) continue;
    out.push_back("Entity: \"" + entity.EntityName() + "\" " + kind + " \"" + entry.Object->Name() +
                  "\" has an invalid data type.");
  }
}

}  // namespace

std::vector<std::string> CheckInformationModel(const TDrawingSurface& surface) {
  std::vector<std::string> out = {"Information Model Consistency Check Report", std::string(42, '='), "",
                                  "Checking Domains"};
  // A domain must rest on a base type; one domain typed by another is reported.
  for (const auto& entry : surface.Domains)
    if (!IsBaseType(BaseTypeName(entry.Object->DataType())))
      out.push_back("Domain: \"" + entry.Object->Name() + "\" has an invalid base data type.");
  out.push_back("");
  out.push_back("Checking Entities");
  for (const auto& entry : surface.Entities) {
    CheckAttributes(*entry.Object, entry.Object->PrimaryKey(), "primarykey", surface, out);
    CheckAttributes(*entry.Object, entry.Object->Attributes(), "attribute", surface, out);
  }
  out.push_back("");
  out.push_back("End of Report");
  return out;
}

}  // namespace tavix
