/*
 * Turns a schema comparison into two forms of output: lines of text and a JSON document. Both walk
 * the tables and then the domains in the diff's order, and the kind of each entry decides which
 * side is read: New for an added entry, Old for a dropped one, both for a changed one. The helpers
 * append to the line list or JSON writer their caller passes in, so the order of calls is the
 * order of the output. Notes open the text but close the JSON.
 */
#include "dbtools/DiffOutput.h"

#include "dbtools/JsonWriter.h"

namespace tavix {

namespace {

// An empty list gives "()", as for a table without a primary key; A and B give "(A, B)".
std::string List(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return "(" + out + ")";
}

std::string Nulls(bool notNull) { return notNull ? "not null" : "null"; }

std::string ForeignKeyText(const TModelTable& t, const TModelForeignKey& fk) {
  return t.Name + " " + List(fk.Columns) + " references " + fk.RefTable + " " + List(fk.RefColumns);
}

// A column's type, with the type its domain stands for when the other side has the same
// domain (whose type changed).
std::string TypeText(const TModelColumn& c, const TModelColumn& other) {
  // For a domain D that went from CHAR(10) to CHAR(20) the two calls give "D = CHAR(10)" and "D =
  // CHAR(20)"; the bare names would make the line say D to D.
  return c.Type == other.Type && c.Type != c.Resolved ? c.Type + " = " + c.Resolved : c.Type;
}

// Needs both d.Old and d.New, so it is called for changed tables only. One changed column can give
// three lines, since rename, type and nullability are tested separately.
void ColumnLines(const TTableDiff& d, std::vector<std::string>& out) {
  const std::string& table = d.New->Name;
  for (const TColumnDiff& c : d.Columns) {
    switch (c.Kind) {
      case TColumnDiff::cdAdded:
        out.push_back("Column added: " + table + "." + c.New->Name + " " + c.New->Type + " " +
                      Nulls(c.New->NotNull));
        break;
      case TColumnDiff::cdDropped:
        out.push_back("Column dropped: " + d.Old->Name + "." + c.Old->Name);
        break;
      case TColumnDiff::cdChanged:
        if (c.Renamed) out.push_back("Column renamed: " + table + "." + c.Old->Name + " to " + c.New->Name);
        if (c.TypeChanged)
          out.push_back("Column type changed: " + table + "." + c.New->Name + " " + TypeText(*c.Old, *c.New) +
                        " to " + TypeText(*c.New, *c.Old) + (c.Narrowing ? " (narrowing)" : ""));
        if (c.NullChanged)
          out.push_back("Column nullability changed: " + table + "." + c.New->Name + " " +
                        Nulls(c.Old->NotNull) + " to " + Nulls(c.New->NotNull));
        break;
    }
  }
}

void ForeignKeysJson(TJsonWriter& json, const char* key, const std::vector<const TModelForeignKey*>& fks) {
  json.BeginArray(key);
  for (const TModelForeignKey* fk : fks) {
    json.BeginObject().StringIfAny("relation", fk->Relation).BeginArray("columns");
    for (const auto& c : fk->Columns) json.String("", c);
    json.EndArray().String("references", fk->RefTable).BeginArray("refColumns");
    for (const auto& c : fk->RefColumns) json.String("", c);
    json.EndArray().EndObject();
  }
  json.EndArray();
}

void NamesJson(TJsonWriter& json, const char* key, const std::vector<std::string>& names) {
  json.BeginArray(key);
  for (const auto& n : names) json.String("", n);
  json.EndArray();
}

// Writes into an object the caller has opened and leaves it open, so that the caller can put a
// change field first.
void ColumnJson(TJsonWriter& json, const TModelColumn& c) {
  json.String("column", c.Name).String("type", c.Type).Bool("nullable", !c.NotNull);
}

void TableJson(TJsonWriter& json, const TTableDiff& d) {
  // Indexed by the kind of a table and, further down, of a column, so both enumerations must keep
  // the order added, dropped, changed.
  static const char* const kinds[] = {"added", "dropped", "changed"};
  json.BeginObject().String("change", kinds[d.Kind]);
  // Dropped tables are finished first because everything below reads d.New.
  if (d.Kind == TTableDiff::tdDropped) {
    json.String("table", d.Old->Name).EndObject();
    return;
  }
  json.String("table", d.New->Name);
  if (d.Kind == TTableDiff::tdAdded) {
    json.BeginArray("columns");
    for (const auto& c : d.New->Columns) {
      json.BeginObject();
      ColumnJson(json, c);
      json.EndObject();
    }
    json.EndArray();
    NamesJson(json, "primaryKey", d.New->PrimaryKey);
    std::vector<const TModelForeignKey*> fks;
    // The loop variable must be a reference: the address of a copy would dangle after each round.
    for (const auto& fk : d.New->ForeignKeys) fks.push_back(&fk);
    ForeignKeysJson(json, "foreignKeys", fks);
    json.EndObject();
    return;
  }
  // From here the table is a changed one with both sides set. The columns array is written even
  // when empty, while oldTable, primaryKey and foreignKeys appear only where there is a
  // difference.
  if (d.Renamed) json.String("oldTable", d.Old->Name);
  json.BeginArray("columns");
  for (const TColumnDiff& c : d.Columns) {
    json.BeginObject().String("change", kinds[c.Kind]);
    if (c.Kind != TColumnDiff::cdChanged) {
      ColumnJson(json, c.Kind == TColumnDiff::cdAdded ? *c.New : *c.Old);
      json.EndObject();
      continue;
    }
    json.String("column", c.New->Name);
    if (c.Renamed) json.String("oldColumn", c.Old->Name);
    if (c.TypeChanged) {
      // A domain's side also gives the type the domain stands for.
      json.BeginObject("type").String("old", c.Old->Type).String("new", c.New->Type);
      if (c.Old->Type != c.Old->Resolved) json.String("oldResolved", c.Old->Resolved);
      if (c.New->Type != c.New->Resolved) json.String("newResolved", c.New->Resolved);
      json.EndObject().Bool("narrowing", c.Narrowing);
    }
    // NotNull is inverted to suit the key: a column going from null to not null gives old true and
    // new false.
    if (c.NullChanged)
      json.BeginObject("nullable").Bool("old", !c.Old->NotNull).Bool("new", !c.New->NotNull).EndObject();
    json.EndObject();
  }
  json.EndArray();
  // An object with old and new here, but a plain array for an added table, so a reader of the JSON
  // must look at the table's change field first.
  if (d.PrimaryKeyChanged) {
    json.BeginObject("primaryKey");
    NamesJson(json, "old", d.Old->PrimaryKey);
    NamesJson(json, "new", d.New->PrimaryKey);
    json.EndObject();
  }
  if (!d.ForeignKeysDropped.empty() || !d.ForeignKeysAdded.empty()) {
    json.BeginObject("foreignKeys");
    ForeignKeysJson(json, "dropped", d.ForeignKeysDropped);
    ForeignKeysJson(json, "added", d.ForeignKeysAdded);
    json.EndObject();
  }
  json.EndObject();
}

}  // namespace

std::vector<std::string> DiffLines(const TSchemaDiff& diff) {
  std::vector<std::string> out = diff.Notes;
  for (const TTableDiff& d : diff.Tables) {
    if (d.Kind == TTableDiff::tdAdded) {
      out.push_back("Table added: " + d.New->Name);
      continue;
    }
    if (d.Kind == TTableDiff::tdDropped) {
      out.push_back("Table dropped: " + d.Old->Name);
      continue;
    }
    if (d.Renamed) out.push_back("Table renamed: " + d.Old->Name + " to " + d.New->Name);
    ColumnLines(d, out);
    if (d.PrimaryKeyChanged)
      out.push_back("Primary key changed: " + d.New->Name + " " + List(d.Old->PrimaryKey) + " to " +
                    List(d.New->PrimaryKey));
    // Dropped keys carry the old table name and added ones the new, so after a rename from A to B
    // the two kinds of line name different tables.
    for (const TModelForeignKey* fk : d.ForeignKeysDropped)
      out.push_back("Foreign key dropped: " + ForeignKeyText(*d.Old, *fk));
    for (const TModelForeignKey* fk : d.ForeignKeysAdded)
      out.push_back("Foreign key added: " + ForeignKeyText(*d.New, *fk));
  }
  for (const TDomainDiff& d : diff.Domains) {
    if (d.Kind == TDomainDiff::ddAdded) out.push_back("Domain added: " + d.New->Name + " " + d.New->Type);
    if (d.Kind == TDomainDiff::ddDropped) out.push_back("Domain dropped: " + d.Old->Name);
    if (d.Kind == TDomainDiff::ddChanged && d.Old->Type != d.New->Type)
      out.push_back("Domain changed: " + d.New->Name + " " + d.Old->Type + " to " + d.New->Type);
    if (d.Kind == TDomainDiff::ddChanged && d.Old->Rule != d.New->Rule)
      out.push_back("Domain rule changed: " + d.New->Name + " \"" + d.Old->Rule + "\" to \"" + d.New->Rule + "\"");
  }
  // The diff is asked and not the list of lines, which may already hold notes.
  if (diff.Empty()) out.push_back("No differences.");
  return out;
}

std::string DiffJson(const TSchemaDiff& diff, const std::string& oldName, const std::string& newName) {
  static const char* const kinds[] = {"added", "dropped", "changed"};
  TJsonWriter json;
  json.BeginObject().String("old", oldName).String("new", newName);
  // The key is written in either case, with null when the diff has no target.
  if (diff.Target)
    json.String("target", TargetInfo(*diff.Target).Name);
  else
    json.Null("target");
  json.BeginArray("tables");
  for (const TTableDiff& d : diff.Tables) TableJson(json, d);
  json.EndArray().BeginArray("domains");
  for (const TDomainDiff& d : diff.Domains) {
    json.BeginObject().String("change", kinds[d.Kind]);
    // A changed domain goes by its new name; Old is used only where New is null.
    const TModelDomain& shown = d.New != nullptr ? *d.New : *d.Old;
    json.String("domain", shown.Name);
    // The type pair is written even when only the rule differs, so its old and new can be equal;
    // the rule pair appears only on a difference.
    if (d.Kind == TDomainDiff::ddChanged) {
      json.BeginObject("type").String("old", d.Old->Type).String("new", d.New->Type).EndObject();
      if (d.Old->Rule != d.New->Rule)
        json.BeginObject("rule").String("old", d.Old->Rule).String("new", d.New->Rule).EndObject();
    } else {
      json.String("type", shown.Type);
    }
    json.EndObject();
  }
  json.EndArray();
  NamesJson(json, "notes", diff.Notes);
  json.EndObject();
  return json.Text();
}

}  // namespace tavix
