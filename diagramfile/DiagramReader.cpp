#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "diagramfile/ErFile.h"
#include "diagramfile/ErRecords.h"
#include "diagramfile/MigrationGuard.h"
#include "model/Diagram.h"

namespace tavix {

namespace {

const char* const kNotADiagram = "Input file is not a TAVIX diagram. Please select another file.";
const char* const kCorrupted = "Input file is corrupted. Please save the diagram content to another file.";

void ReadHeaderValues(TTextFileReader& file, TDiagram& diagram) {
  diagram.DiagramName = file.ReadLine();
  diagram.DiagramComment = file.ReadLine();
  file.ReadReal();
  file.SkipLine();
  const int width = file.ReadInteger();
  const int height = file.ReadInteger();
  file.SkipLine();
  diagram.StateExtent({width, height});
  TFont font = diagram.Font();
  font.Name = file.ReadLine();
  font.Size = file.ReadInteger();
  file.SkipLine();
  diagram.SetDiagramFont(font);
}

// A record count; the records that a count promises past the end of the file are not
// made up from nothing.
int ReadCount(TTextFileReader& file) {
  const int n = file.ReadInteger();
  file.SkipLine();
  return n;
}

// The entities and relations read from this file, in file order, with the names the file
// gives them. The foreign-key and order sections repeat the same objects in the same
// order: the record at position i belongs to the object read at position i when it names
// it; only a record that does not is looked up by name, first match. So two relations of
// one name, and an entity renamed by a merge, get their own records.
//
// Relation records name their parent and child by the names this file gives them, and
// find them among this file's entities first (first match), then among the diagram's: in a
// merge the file's relations join the file's own entities, also those renamed because the
// open diagram has their names, and a relation to an entity only the open diagram has
// joins that one.
struct TReadObjects {
  std::vector<std::pair<std::string, TEntity*>> entities;
  TNameList<TEntity> entitiesByFileName;
  std::vector<std::pair<std::string, TRelation*>> relations;
};

template <class T>
T* RecordOwner(const std::vector<std::pair<std::string, T*>>& read, int position, const std::string& name,
               const TNameList<T>& all) {
  const auto at = static_cast<std::size_t>(position);
  if (at < read.size() && SameText(read[at].first, name)) return read[at].second;
  return all.Find(name);
}

void ReadObjects(TTextFileReader& file, TDiagram& diagram, TMigrationGuard& guard,
                 TReadObjects& read) {
  for (int i = 0, n = ReadCount(file); i < n && !file.AtEnd(); ++i) {
    auto domain = std::make_unique<TDomain>();
    ReadRecord(file, *domain);
    diagram.AddDomain(std::move(domain));
  }
  for (int i = 0, n = ReadCount(file); i < n && !file.AtEnd(); ++i) {
    auto entity = std::make_unique<TEntity>(&diagram);
    std::string name = ReadRecord(file, *entity);
    TEntity* added = diagram.AddEntity(std::move(entity));
    read.entitiesByFileName.Add(name, added);
    read.entities.emplace_back(std::move(name), added);
  }
  for (int i = 0, n = ReadCount(file); i < n && !file.AtEnd(); ++i) {
    auto relation = std::make_unique<TRelation>(&diagram);
    bool primary = false;
    std::string name = ReadRecord(file, *relation, read.entitiesByFileName, diagram.Entities, primary);
    guard.Admit(*relation, primary, file.Remaining());
    if (primary && !relation->PresetRelateToPrimaryKey(true))
      throw TFileFormatError("not a primary relation");
    read.relations.emplace_back(std::move(name), diagram.AddRelation(std::move(relation)));
  }
}

// What a foreign-key record says about one relation's copies, read before it is applied.
struct TKeyRecord {
  TRelation* relation = nullptr;
  std::vector<std::pair<std::string, std::unique_ptr<TAttribute>>> copies;
};

// Puts the file's values on a copy. A new name is carried on as a rename is, so that the
// copies made from this one further down a chain of primary relations, and their entries,
// follow it as they did when the file was written.
// The entry of a record at `position` is the relation's entry at that position when it
// names it: a key can hold two copies of one name (reached by two paths of primary
// relations), and each gets its own values; otherwise the first entry of the name.
void RestoreCopy(TRelation& relation, std::size_t position, const std::string& entry,
                 const TAttribute& values) {
  const auto& entries = relation.ForeignKeys();
  const auto j = static_cast<std::ptrdiff_t>(position);
  TAttribute* copy = position < entries.Count() && SameText(entries.Text(j), entry) ? entries.Object(j)
                                                                                    : entries.Find(entry);
  if (!copy) throw TFileFormatError("foreign key not found");
  const bool key = relation.RelateToPrimaryKey();
  TEntity& child = *relation.Child;
  const TAttributeList& list = key ? child.PrimaryKey() : child.Attributes();
  const std::ptrdiff_t at = list.IndexOfObject(copy);
  if (at < 0) throw TFileFormatError("foreign key not in its child");
  if (copy->Name() != values.Name()) {
    const std::string column = copy->ColumnName();
    if (key)
      child.RenameKeyAttribute(at, values.Name());
    else
      child.RenameNonKeyAttribute(at, values.Name());
    copy->SetColumnName(column);
  }
  copy->SetName(values.Name());
  if (!values.ColumnName().empty()) copy->SetColumnName(values.ColumnName());  // empty: not valid in the file
  copy->AllowNulls = values.AllowNulls;
  copy->SetColumnType(values.ColumnType());
  copy->Description.insert(copy->Description.end(), values.Description.begin(), values.Description.end());
  child.SetListText(key, at, copy->Name());
}

// Records of relations higher up the chains of primary relations first: a copy renamed in
// an entity is the source of the copies below it.
void ApplyKeyRecords(std::vector<TKeyRecord>& records, const TDiagram& diagram) {
  std::unordered_map<const TEntity*, int> rank;
  std::unordered_map<const TEntity*, int> incoming;
  std::unordered_map<const TEntity*, std::vector<const TEntity*>> below;
  for (const auto& entry : diagram.Relations) {
    const TRelation& r = *entry.Object;
    if (!r.RelateToPrimaryKey()) continue;
    below[r.Parent].push_back(r.Child);
    ++incoming[r.Child];
  }
  std::vector<const TEntity*> ready;
  for (const auto& [parent, children] : below)
    if (!incoming.contains(parent)) ready.push_back(parent);
  while (!ready.empty()) {
    const TEntity* e = ready.back();
    ready.pop_back();
    for (const TEntity* c : below[e]) {
      rank[c] = std::max(rank[c], rank[e] + 1);
      if (--incoming[c] == 0) ready.push_back(c);
    }
  }
  std::stable_sort(records.begin(), records.end(), [&](const TKeyRecord& a, const TKeyRecord& b) {
    return rank[a.relation->Parent] < rank[b.relation->Parent];
  });
  for (const TKeyRecord& record : records)
    for (std::size_t j = 0; j < record.copies.size(); ++j)
      RestoreCopy(*record.relation, j, record.copies[j].first, *record.copies[j].second);
}

void ReadForeignKeys(TTextFileReader& file, TDiagram& diagram, const TReadObjects& read) {
  std::vector<TKeyRecord> records;
  try {
    for (int i = 0, n = ReadCount(file); i < n && !file.AtEnd(); ++i) {
      TKeyRecord record;
      record.relation = RecordOwner(read.relations, i, file.ReadLine(), diagram.Relations);
      if (!record.relation) throw TFileFormatError("relation not found");
      const std::size_t keys = record.relation->Parent->PrimaryKey().Count();
      for (std::size_t j = 0; j < keys; ++j) {
        std::string entry = file.ReadLine();
        auto values = std::make_unique<TAttribute>();
        ReadRecord(file, *values);
        record.copies.emplace_back(std::move(entry), std::move(values));
      }
      records.push_back(std::move(record));
    }
  } catch (const TFileFormatError&) {
    ApplyKeyRecords(records, diagram);  // what was read before the fault still counts
    throw;
  }
  ApplyKeyRecords(records, diagram);
}

// The entry for position j: among entries of the same name (the model allows them) the
// first not yet placed, so that they keep their order; otherwise the first of the name.
std::ptrdiff_t OrderEntry(const TAttributeList& list, std::ptrdiff_t j, const std::string& name) {
  const auto count = static_cast<std::ptrdiff_t>(list.Count());
  for (std::ptrdiff_t i = j; i < count; ++i)
    if (SameText(list.Text(i), name)) return i;
  return list.IndexOf(name);
}

void ReadListOrder(TTextFileReader& file, TEntity& entity, bool key) {
  const TAttributeList& list = key ? entity.PrimaryKey() : entity.Attributes();
  const auto count = static_cast<std::ptrdiff_t>(list.Count());
  for (std::ptrdiff_t j = 0; j < count; ++j) {
    const std::ptrdiff_t at = OrderEntry(list, j, file.ReadLine());
    if (at < 0) throw TFileFormatError("attribute not found");
    entity.MoveAttribute(key, at, j);
  }
}

void ReadOrder(TTextFileReader& file, TDiagram& diagram, const TReadObjects& read) {
  for (int i = 0, n = ReadCount(file); i < n && !file.AtEnd(); ++i) {
    TEntity* e = RecordOwner(read.entities, i, file.ReadLine(), diagram.Entities);
    if (!e) throw TFileFormatError("entity not found");
    ReadListOrder(file, *e, true);
    ReadListOrder(file, *e, false);
  }
}

void ReadLabels(TTextFileReader& file, TDiagram& diagram) {
  for (int i = 0, n = ReadCount(file); i < n && !file.AtEnd(); ++i) {
    auto label = std::make_unique<TTextLabel>();
    const int left = file.ReadInteger();
    const int top = file.ReadInteger();
    file.SkipLine();
    label->SetBounds(left, top, label->Width(), label->Height());
    std::string caption;
    for (int j = 0, lines = ReadCount(file); j < lines && !file.AtEnd(); ++j) {
      const std::string line = file.ReadLine();
      if (caption.size() <= kMaxText) caption += line + "\r\n";  // the rest is cut below
    }
    label->SetCaption(CutText(caption));
    diagram.AddLabel(std::move(label));
  }
}

void ReadNullableKeys(TTextFileReader& file, const TReadObjects& read) {
  if (file.AtEnd() || file.ReadLine() != kNullableKeysSection) return;
  for (int i = 0, n = ReadCount(file); i < n && !file.AtEnd(); ++i) {
    const int entity = file.ReadInteger();
    const int key = file.ReadInteger();
    file.SkipLine();
    if (entity < 0 || static_cast<std::size_t>(entity) >= read.entities.size())
      throw TFileFormatError("entity not found");
    const TAttributeList& keys = read.entities[static_cast<std::size_t>(entity)].second->PrimaryKey();
    if (key < 0 || static_cast<std::size_t>(key) >= keys.Count())
      throw TFileFormatError("attribute not found");
    keys.Object(key)->NullableKey = true;
  }
}

}  // namespace

void BringToFullSize(TDiagram& diagram) {
  if (TDiagramView* view = diagram.View()) view->ShowAtFullSize();
}

TReadResult ReadDiagram(std::string_view content, TDiagram& diagram) {
  BringToFullSize(diagram);
  TTextFileReader file(content);
  const std::string header = file.ReadLine(10);
  if (header != "V1.01-KT" && header != "V1.00-KT")
    return TReadResult::Failure(TReadOutcome::NotADiagram, kNotADiagram);
  TReadResult result = TReadResult::Success(TReadOutcome::Read);
  {
    // One notice for the whole read. Boxes are measured and lines routed once, at its end:
    // left to each notice, every copy a relation adds would lay its child out again, and
    // every layout route every line of the box, which made reading grow with entities
    // times relations; routing with boxes not yet measured also moved the lines away from
    // where the file has them.
    const TChangeNotices::TBatch batch(diagram.Notices);
    try {
      TMigrationGuard guard(diagram.Relations);
      ReadHeaderValues(file, diagram);
      TReadObjects read;
      ReadObjects(file, diagram, guard, read);
      ReadForeignKeys(file, diagram, read);
      if (header == "V1.01-KT") ReadOrder(file, diagram, read);
      ReadLabels(file, diagram);
      ReadNullableKeys(file, read);
    } catch (const TFileFormatError&) {
      result = TReadResult::Failure(TReadOutcome::Corrupted, kCorrupted);
    }
  }
  // Every relation drawn as unselected and the whole diagram shown again.
  if (TDiagramView* view = diagram.View()) view->ShowReadDiagram();
  return result;
}

}  // namespace tavix
