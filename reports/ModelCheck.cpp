/*
 * Checks the data types of domains and entity attributes and words the outcome as a report.
 * FindInvalidTypes collects the findings, domains first, then each entity's key attributes before
 * its other ones. CheckInformationModel depends on that order to split them under its two
 * headings.
 */
#include "reports/ModelCheck.h"

#include "platform/TextRules.h"
#include "model/Diagram.h"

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

// The kind marks the finding and also picks the word used in its report line.
void CheckAttributes(const TEntity& entity, const TAttributeList& list, TTypeFinding::TKind kind,
                     const TDiagram& diagram, std::vector<TTypeFinding>& out) {
  const char* word = kind == TTypeFinding::tfPrimaryKey ? "primarykey" : "attribute";
  for (const auto& entry : list) {
    // Only the part before the parenthesis is tested, so VARCHAR(20) passes as VARCHAR whatever
    // the parentheses hold.
    const std::string base = BaseTypeName(entry.Object->ColumnType());
    // An attribute that names a domain passes even if that domain's own type is invalid; the
    // domain's finding covers that case.
    if (IsBaseType(base) || diagram.Domains.IndexOf(base) >= 0) continue;
    out.push_back({kind, entity.EntityName(), entry.Object->Name(),
                   "Entity: \"" + entity.EntityName() + "\" " + word + " \"" + entry.Object->Name() +
                       "\" has an invalid data type."});
  }
}

}  // namespace

std::vector<TTypeFinding> FindInvalidTypes(const TDiagram& diagram) {
  std::vector<TTypeFinding> out;
  // A domain must rest on a base type; one domain typed by another is reported.
  for (const auto& entry : diagram.Domains)
    if (!IsBaseType(BaseTypeName(entry.Object->DataType())))
      out.push_back({TTypeFinding::tfDomain, "", entry.Object->Name(),
                     "Domain: \"" + entry.Object->Name() + "\" has an invalid base data type."});
  for (const auto& entry : diagram.Entities) {
    CheckAttributes(*entry.Object, entry.Object->PrimaryKey(), TTypeFinding::tfPrimaryKey, diagram, out);
    CheckAttributes(*entry.Object, entry.Object->Attributes(), TTypeFinding::tfAttribute, diagram, out);
  }
  return out;
}

std::vector<std::string> CheckInformationModel(const TDiagram& diagram) {
  // The rule of 42 signs is as long as the title. Without findings the report is these four lines
  // and the four fixed ones below.
  std::vector<std::string> out = {"Information Model Consistency Check Report", std::string(42, '='), "",
                                  "Checking Domains"};
  const std::vector<TTypeFinding> findings = FindInvalidTypes(diagram);
  auto f = findings.begin();
  // The iterator carries on into the entity loop, so a domain finding placed after an entity
  // finding would land under the wrong heading.
  for (; f != findings.end() && f->Kind == TTypeFinding::tfDomain; ++f) out.push_back(f->Line);
  out.push_back("");
  out.push_back("Checking Entities");
  for (; f != findings.end(); ++f) out.push_back(f->Line);
  out.push_back("");
  out.push_back("End of Report");
  return out;
}

}  // namespace tavix
