/*
 * Checks that the types used by domains and attributes can be resolved, and words each failure as
 * a report line. FindInvalidTypes collects the findings, domains first and then each entity's key
 * and other attributes; CheckInformationModel relies on that order to split them into two
 * sections. An optional TTypeKnowledge widens the built-in type list or, when it names a target,
 * replaces it.
 */
#include "reports/ModelCheck.h"

#include "model/Diagram.h"
#include "platform/TextRules.h"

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
  // "VARCHAR(30)" gives "VARCHAR"; a type without a parenthesis comes back whole.
  return std::string(paren == std::string_view::npos ? dataType : dataType.substr(0, paren));
}

namespace {

bool IsBaseType(std::string_view name) {
  for (const std::string& t : BaseDataTypes())
    if (SameText(t, name)) return true;
  return false;
}

bool Known(std::string_view type, const TTypeKnowledge* knowledge) {
  // With a target named, its knowledge alone decides and gets the type with its arguments; a
  // built-in type the target lacks is then reported.
  if (knowledge != nullptr && !knowledge->Target.empty()) return knowledge->Known(type);
  return IsBaseType(BaseTypeName(type)) || (knowledge != nullptr && knowledge->Known(type));
}

// ", which TARGET does not know: "TYPE"" for a check of one target, "" otherwise.
std::string Naming(const std::string& type, const TTypeKnowledge* knowledge) {
  // The empty result tells the callers to use their general "invalid" wording.
  if (knowledge == nullptr || knowledge->Target.empty()) return {};
  // The leading space lets the text follow "the data type" directly; the caller adds the full
  // stop.
  return " \"" + type + "\", which " + knowledge->Target + " does not know";
}

void CheckAttributes(const TEntity& entity, const TAttributeList& list, TTypeFinding::TKind kind,
                     const TDiagram& diagram, const TTypeKnowledge* knowledge,
                     std::vector<TTypeFinding>& out) {
  const char* word = kind == TTypeFinding::tfPrimaryKey ? "primarykey" : "attribute";
  for (const auto& entry : list) {
    const std::string& type = entry.Object->ColumnType();
    // A domain's name is enough here, even if that domain rests on an invalid type: the fault is
    // reported once, at the domain, and not again for each attribute using it.
    if (diagram.Domains.IndexOf(BaseTypeName(type)) >= 0 || Known(type, knowledge)) continue;
    const std::string named = Naming(type, knowledge);
    out.push_back({kind, entity.EntityName(), entry.Object->Name(),
                   "Entity: \"" + entity.EntityName() + "\" " + word + " \"" + entry.Object->Name() +
                       "\" has " +
                       (named.empty() ? "an invalid data type." : "the data type" + named + ".")});
  }
}

}  // namespace

std::vector<TTypeFinding> FindInvalidTypes(const TDiagram& diagram, const TTypeKnowledge* knowledge) {
  std::vector<TTypeFinding> out;
  // A domain must rest on a base type; one domain typed by another is reported, but where
  // the check knows the program's types, as reverse engineering makes them of PostgreSQL's.
  for (const auto& entry : diagram.Domains) {
    const TDomain& d = *entry.Object;
    const TDomain* base = diagram.Domains.Find(d.DataType());
    // The test against &d keeps a domain from vouching for itself: one named "INT" with data type
    // "INT" finds itself, and passes only because Known accepts "INT". Without knowledge, resting
    // on another domain does not count.
    if ((knowledge != nullptr && base != nullptr && base != &d) || Known(d.DataType(), knowledge)) continue;
    const std::string named = Naming(d.DataType(), knowledge);
    out.push_back({TTypeFinding::tfDomain, "", d.Name(),
                   "Domain: \"" + d.Name() + "\" has " +
                       (named.empty() ? "an invalid base data type." : "the base data type" + named + ".")});
  }
  for (const auto& entry : diagram.Entities) {
    CheckAttributes(*entry.Object, entry.Object->PrimaryKey(), TTypeFinding::tfPrimaryKey, diagram, knowledge,
                    out);
    CheckAttributes(*entry.Object, entry.Object->Attributes(), TTypeFinding::tfAttribute, diagram, knowledge,
                    out);
  }
  return out;
}

std::vector<std::string> CheckInformationModel(const TDiagram& diagram, const TTypeKnowledge* knowledge) {
  std::vector<std::string> out = {"Information Model Consistency Check Report", std::string(42, '='), "",
                                  "Checking Domains"};
  const std::vector<TTypeFinding> findings = FindInvalidTypes(diagram, knowledge);
  auto f = findings.begin();
  // Stops at the first finding that is not a domain's, and the loop below goes on from there. With
  // no findings both headings still appear, with nothing under them.
  for (; f != findings.end() && f->Kind == TTypeFinding::tfDomain; ++f) out.push_back(f->Line);
  out.push_back("");
  out.push_back("Checking Entities");
  for (; f != findings.end(); ++f) out.push_back(f->Line);
  out.push_back("");
  out.push_back("End of Report");
  return out;
}

}  // namespace tavix
