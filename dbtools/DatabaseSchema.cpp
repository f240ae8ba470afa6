/*
 * Turns a live database into a model schema by reverse engineering it onto a scratch surface and
 * reading the schema back from there. The session's catalog is then matched by name to add key
 * index names, constraint names and domains that no column uses. ReadDatabaseSchema wraps that
 * path and turns an EDatabaseError into a failed result. NamesDatabase and TargetOfDatabase
 * classify a name without asking the session to open it.
 */
#include "dbtools/DatabaseSchema.h"

#include <algorithm>
#include <fstream>
#include <utility>

#include "dbtools/DbSession.h"
#include "dbtools/ReverseTypes.h"
#include "platform/TextRules.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

// Position counts here, unlike in SamePairs: (a, b) and (b, a) are different keys.
bool SameNames(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameText(a[i], b[i])) return false;
  return true;
}

// Whether two foreign keys pair the same columns with the same referenced columns, in any
// order: the model lists them in the order of the parent's key, the database as declared.
bool SamePairs(const TForeignKeyDef& def, const TModelForeignKey& fk) {
  if (def.Columns.size() != fk.Columns.size() || def.RefColumns.size() != fk.RefColumns.size()) return false;
  // Each pair of the model is looked up among the catalog's: (a, b) to (x, y) matches (b, a) to
  // (y, x), but not (a, b) to (y, x). The index checks keep a key with fewer referenced columns
  // than columns from being read past its end.
  for (std::size_t i = 0; i < fk.Columns.size(); ++i) {
    bool found = false;
    for (std::size_t j = 0; j < def.Columns.size() && !found; ++j)
      found = SameText(def.Columns[j], fk.Columns[i]) && j < def.RefColumns.size() &&
              i < fk.RefColumns.size() && SameText(def.RefColumns[j], fk.RefColumns[i]);
    if (!found) return false;
  }
  return true;
}

}  // namespace

TModelSchema SchemaOfDatabase(const std::string& database, TDbSession& session, TDrawingSurface& scratch,
                              TReverseSummary* summary) {
  TDbTable table(session);
  TReverseSummary read = ReverseEngineer(database, session, table, scratch, {}, TReversePlacement::Grid);
  if (summary != nullptr) *summary = std::move(read);
  TModelSchema schema = SchemaOf(scratch, std::nullopt, true);
  schema.FromDatabase = true;
  const TCatalog& catalog = session.Database(database).Catalog();
  for (TModelTable& t : schema.Tables) {
    // FindTable compares names exactly; a table it does not find keeps its schema without the
    // catalog's names.
    const TTableDef* def = catalog.FindTable(t.Name);
    if (def == nullptr) continue;
    for (const TUniqueKeyDef& u : def->UniqueKeys)
      if (!t.PrimaryKey.empty() && SameNames(u.Columns, t.PrimaryKey)) {
        t.KeyIndex = u.Name;
        break;
      }
    for (TModelForeignKey& fk : t.ForeignKeys)
      for (const TForeignKeyDef& f : def->ForeignKeys)
        if (SamePairs(f, fk) && f.RefTable == fk.RefTable) {
          fk.Constraint = f.Name;
          break;
        }
  }
  // Reverse engineering makes domains of the types the columns use; a domain no column
  // uses is still in the database.
  const auto target = TargetOfDatabase(database, session);
  // Anything but the two servers, no target included, takes SQLite's type names.
  const char* driver = target == TBuildTarget::PostgreSQL ? "postgresql" : target == TBuildTarget::MySQL ? "mysql" : "sqlite";
  for (const TUserTypeDef& t : catalog.Types) {
    if (t.Kind != TUserTypeKind::Domain || schema.Domains.end() != std::find_if(schema.Domains.begin(), schema.Domains.end(), [&](const TModelDomain& d) { return SameText(d.Name, t.Name); }))
      continue;
    std::string rule;
    // Several conditions become one rule: "VALUE > 0" and "VALUE < 9" give "VALUE > 0 AND VALUE <
    // 9".
    for (const auto& c : t.Checks) rule += (rule.empty() ? "" : " AND ") + c;
    // A domain over another domain or an enum keeps that type's name; only a plain base type is
    // translated for the driver.
    schema.Domains.push_back({t.Name, !t.BaseUserType.empty() ? t.BaseUserType : ModelTypeName(driver, t.BaseType), rule, {}});
  }
  return schema;
}

TResultOf<TDatabaseSchema> ReadDatabaseSchema(const std::string& database, TDbSession& session,
                                              TDrawingSurface& scratch) {
  TDatabaseSchema read;
  try {
    read.Schema = SchemaOfDatabase(database, session, scratch, &read.Summary);
  } catch (const EDatabaseError& e) {
    // The failure carries a fresh empty value, so a summary already filled in is dropped.
    return TResultOf<TDatabaseSchema>::Failure({}, e.what());
  }
  return TResultOf<TDatabaseSchema>::Success(std::move(read));
}

bool NamesDatabase(const std::string& operand, const TDbSession& session) {
  if (operand.find("://") != std::string::npos) return true;
  if (session.Config().Find(operand) != nullptr) return true;
  std::ifstream in(operand, std::ios::binary);
  char header[16] = {};
  // The length 16 is given so that the header's closing zero byte is compared too. A missing file,
  // or one shorter than 16 bytes, fails the read and names no database.
  return in.read(header, sizeof header) && std::string(header, sizeof header) == std::string("SQLite format 3\0", 16);
}

std::optional<TBuildTarget> TargetOfDatabase(const std::string& database, const TDbSession& session) {
  const TResultOf<TDatabaseSpec> dbEntry = session.EntryOf(database);
  if (dbEntry.Failed()) return std::nullopt;
  const std::string& driver = dbEntry.Value().Driver;
  if (driver == "sqlite") return TBuildTarget::SQLite;
  if (driver == "postgresql") return TBuildTarget::PostgreSQL;
  if (driver == "mysql") return TBuildTarget::MySQL;
  return std::nullopt;
}

}  // namespace tavix
