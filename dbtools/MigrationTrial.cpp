// MySQL's migration, tried first where it can commit half a change.
#include "dbtools/MigrationWriter.h"
#include "platform/TextRules.h"

namespace tavix {

// Looks a table up by its name in the new model; a dropped table has no New side and is skipped.
// Null means the diff has no entry for that name, and Orphans then uses the name as it was given.
const TTableDiff* TMigrationWriter::DiffOf(const std::string& newName) const {
  for (const TTableDiff& d : diff_.Tables)
    if (d.New != nullptr && SameText(d.New->Name, newName)) return &d;
  return nullptr;
}

void TMigrationWriter::TryFirst() {
  std::vector<TMigrationStep> steps;
  for (const TTableDiff& d : diff_.Tables) {
    if (d.Kind != TTableDiff::tdChanged) continue;
    std::vector<TMigrationStep> tried;
    // While trial_ is set, Add collects into this list and On names the temporary table, so
    // ChangeTable produces for the copy the statements it later produces for the real table. It
    // must be null again before anything is added to the script.
    trial_ = &tried;
    ChangeTable(d);
    trial_ = nullptr;
    // A table that is merely renamed, or gains foreign keys, yields nothing here and needs no
    // copy.
    if (tried.empty()) continue;
    steps.push_back({"CREATE TEMPORARY TABLE " + Name(kTrialTable) + " LIKE " + Table(d.Old->Name), {}});
    steps.push_back({"INSERT INTO " + Name(kTrialTable) + " SELECT * FROM " + Table(d.Old->Name), {}});
    steps.insert(steps.end(), tried.begin(), tried.end());
    steps.push_back({"DROP TEMPORARY TABLE " + Name(kTrialTable), {}});
  }
  std::vector<std::string> counts;
  for (const TTableDiff& d : diff_.Tables) {
    if (d.Kind == TTableDiff::tdAdded || (d.Kind == TTableDiff::tdChanged && d.Renamed))
      counts.push_back(
          "SELECT count(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
          "AND TABLE_NAME = " +
          dialect_.StringLiteral(d.New->Name));
    if (d.Kind == TTableDiff::tdChanged)
      for (const TModelForeignKey* fk : d.ForeignKeysAdded)
        if (const std::string orphans = Orphans(d, *fk); !orphans.empty()) counts.push_back(orphans);
  }
  if (!counts.empty()) {
    // A count other than 0 breaks the CHECK: three orphaned rows insert 3, that statement fails,
    // and the script stops before a lasting definition has run.
    steps.push_back(
        {"CREATE TEMPORARY TABLE " + Name(kCheckTable) + " (refused INTEGER CHECK (refused = 0))", {}});
    for (const auto& c : counts) steps.push_back({"INSERT INTO " + Name(kCheckTable) + " " + c, {}});
    steps.push_back({"DROP TEMPORARY TABLE " + Name(kCheckTable), {}});
  }
  if (steps.empty()) return;
  steps.front().Comment =
      "Tried first: each changed table's statements on a temporary copy with its rows, the rows of each "
      "foreign key added against its parent, and the names of the tables made.";
  script_.Steps.insert(script_.Steps.end(), steps.begin(), steps.end());
}

std::string TMigrationWriter::Orphans(const TTableDiff& child, const TModelForeignKey& fk) const {
  std::vector<std::string> columns;
  for (const auto& c : fk.Columns) {
    columns.push_back(child.OldColumnName(c));
    if (columns.back().empty()) return {};
  }
  // A row with a NULL in one of the key's columns satisfies the foreign key, so such rows are not
  // counted.
  std::string where;
  for (const auto& c : columns)
    where += (where.empty() ? "" : " AND ") + std::string("c.") + Name(c) + " IS NOT NULL";
  const TTableDiff* parent = DiffOf(fk.RefTable);
  std::string match;
  // For a parent that is itself new, match stays empty and the NOT EXISTS is left off: its table
  // starts without rows, so a child row with a full key counts as an orphan.
  if (parent == nullptr || parent->Kind == TTableDiff::tdChanged) {
    for (std::size_t i = 0; i < fk.RefColumns.size() && i < columns.size(); ++i) {
      const std::string ref = parent == nullptr ? fk.RefColumns[i] : parent->OldColumnName(fk.RefColumns[i]);
      if (ref.empty()) {  // a new column of the parent holds no value yet
        match.clear();
        break;
      }
      match += (match.empty() ? "" : " AND ") + std::string("p.") + Name(ref) + " = c." + Name(columns[i]);
    }
  }
  const std::string parentTable = parent == nullptr ? Table(fk.RefTable)
                                  : parent->Old     ? Table(parent->Old->Name)
                                                    : "";
  if (!match.empty() && !parentTable.empty())
    where += " AND NOT EXISTS (SELECT 1 FROM " + parentTable + " AS p WHERE " + match + ")";
  return "SELECT count(*) FROM " + Table(child.Old->Name) + " AS c WHERE " + where;
}

}  // namespace tavix
