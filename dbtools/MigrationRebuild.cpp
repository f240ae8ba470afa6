// SQLite's migration: ALTER TABLE where it can, the table rebuilt where it cannot.
#include "dbtools/MigrationWriter.h"
#include "platform/TextRules.h"

namespace tavix {

// Writes steps for renamed and added columns only; a dropped column or a changed type adds nothing
// here. The statements use the table's new name, so a renamed table must already carry it when
// they run.
void TMigrationWriter::AlterSqlite(const TTableDiff& d) {
  const std::string table = Table(d.New->Name);
  for (const TColumnDiff& c : d.Columns) {
    if (c.Kind == TColumnDiff::cdChanged && c.Renamed)
      Add("ALTER TABLE " + table + " RENAME COLUMN " + Name(c.Old->Name) + " TO " + Name(c.New->Name));
    if (c.Kind == TColumnDiff::cdAdded)
      Add("ALTER TABLE " + table + " ADD COLUMN " + ColumnDefinition(*c.New));
  }
}

void TMigrationWriter::Rebuild(const TTableDiff& d) {
  bool destructive = false;
  bool unfilled = false;
  std::string why;
  const auto because = [&](const std::string& reason) {
    destructive = true;
    why += (why.empty() ? "" : "; ") + reason;
  };
  for (const TColumnDiff& c : d.Columns) {
    if (c.Kind == TColumnDiff::cdDropped)
      because("drops column " + ShownName(c.Old->Name));
    else if (c.Narrowing)
      because("narrows column " + ShownName(c.New->Name) + " to " + ShownText(c.New->Resolved));
    else if (c.Kind == TColumnDiff::cdAdded && c.New->NotNull) {
      // The copy gives the column no value: a table that has rows cannot keep them, and the
      // copy (and with it the script) fails.
      because("adds column " + ShownName(c.New->Name) + " NOT NULL with no default");
      unfilled = true;
    }
  }
  const std::string comment =
      std::string(destructive ? "Destructive: " : "") + "rebuilds table " + ShownName(d.New->Name) +
      (why.empty() ? "" : " (" + why + ")") +
      (unfilled ? ": rows it has cannot be kept, and copying them fails." : ", keeping the rows.");
  if (!destructive || options_.AllowDrop) rebuilt_ = true;
  const std::string temp = CutText("tavix_new_" + Bare(d.New->Name), 200);
  Add(CreateTableSql(*d.New, temp), comment, destructive);
  std::vector<std::string> into, from;
  for (const auto& c : d.New->Columns) {
    // A column with no old name is new and has nothing to copy. The two lists grow together, so
    // positions match: Phone renamed to Tel gives INSERT (Tel) with SELECT Phone.
    const std::string old = d.OldColumnName(c.Name);
    if (old.empty()) continue;
    into.push_back(c.Name);
    from.push_back(old);
  }
  if (!into.empty())
    Add("INSERT INTO " + Table(temp) + " (" + Names(into) + ")\n  SELECT " + Names(from) + " FROM " +
            Table(d.Old->Name),
        {}, destructive);
  // The old table goes only after its rows are copied, and before the rename, because the new
  // table usually takes the same name.
  Add("DROP TABLE " + Table(d.Old->Name), {}, destructive);
  Add("ALTER TABLE " + Table(temp) + " RENAME TO " + Name(d.New->Name), {}, destructive);
  const std::size_t before = script_.Steps.size();
  // Comes after the drop, which also removes the old indexes and so frees their names. For a
  // rebuild left out, the steps added here are moved too: with before at 3 and two indexes, steps
  // 3 and 4 go to LeftOut.
  CreateIndexes(*d.New);
  if (destructive && !options_.AllowDrop) {
    // The indexes belong to the rebuild that was left out.
    script_.LeftOut.insert(script_.LeftOut.end(), script_.Steps.begin() + static_cast<std::ptrdiff_t>(before),
                           script_.Steps.end());
    script_.Steps.resize(before);
  }
}

void TMigrationWriter::CheckForeignKeys() {
  script_.Before.push_back("PRAGMA foreign_keys = OFF");
  Add("CREATE TEMP TABLE tavix_foreign_key_check (foreign_key_violations INTEGER CHECK "
      "(foreign_key_violations = 0))",
      "Foreign keys were off for the rebuild: any row they refuse now fails the check and undoes the "
      "script.");
  // The CHECK turns the count into an error: 0 violations are stored and the table is dropped,
  // while 2 make this INSERT fail.
  Add("INSERT INTO temp.tavix_foreign_key_check SELECT count(*) FROM pragma_foreign_key_check");
  Add("DROP TABLE temp.tavix_foreign_key_check");
  script_.After.push_back("PRAGMA foreign_keys = ON");
}

}  // namespace tavix
