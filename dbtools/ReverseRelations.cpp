// Foreign keys as relations: each one the model can carry becomes a relation made by the
// surface's own add operation, whose copies then take the place of the child's columns.
#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "dbtools/ReverseEngineer.h"
#include "platform/Rounding.h"

namespace tavix {

namespace {

// A foreign key that passed the checks, not yet made.
struct TCandidate {
  // Table and Key point into the caller's table definitions, which must outlive the maker.
  const TTableDef* Table = nullptr;
  const TForeignKeyDef* Key = nullptr;
  TEntity* Child = nullptr;
  TEntity* Parent = nullptr;
  // The child's column for each key attribute of the parent, in the parent's key order.
  std::vector<TAttribute*> Columns;
  // True when the child's columns are in its own primary key.
  bool Primary = false;
  TCardinality Cardinality = TCardinality::ZeroOrMore;
};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string ColumnList(const std::vector<std::string>& columns) {
  std::string out;
  for (const auto& c : columns) out += (out.empty() ? "" : ", ") + c;
  return "(" + out + ")";
}

std::string Describe(const TTableDef& table, const TForeignKeyDef& fk) {
  return "Foreign key " + (fk.Name.empty() ? std::string() : Quoted(fk.Name) + " ") + "of " +
         Quoted(table.Name) + " " + ColumnList(fk.Columns) + " to " + Quoted(fk.RefTable) + " " +
         ColumnList(fk.RefColumns);
}

// The attribute named exactly `name` in either list, and whether it is a key attribute.
TAttribute* FindColumn(const TEntity& entity, const std::string& name, bool& key) {
  // Names are compared with their letter case, so "Id" does not find "ID". When nothing matches,
  // `key` keeps the caller's value.
  for (const auto& e : entity.PrimaryKey())
    if (e.Object->Name() == name) return key = true, e.Object;
  for (const auto& e : entity.Attributes())
    if (e.Object->Name() == name) return key = false, e.Object;
  return nullptr;
}

// Whether the columns are unique in the table: they hold its primary key or a unique key.
bool Unique(const TTableDef& table, const TEntity& child, const std::vector<std::string>& columns) {
  // The key must lie wholly within the columns; further columns do not spoil uniqueness. With a
  // key (a), columns (a, b) are unique; with a key (a, b), column (a) alone is not. An empty key
  // is ruled out first, since all_of over nothing is true.
  const auto covers = [&](const std::vector<std::string>& key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [&](const std::string& k) {
      return std::find(columns.begin(), columns.end(), k) != columns.end();
    });
  };
  std::vector<std::string> primary;
  for (const auto& e : child.PrimaryKey()) primary.push_back(e.Object->Name());
  if (covers(primary)) return true;
  return std::any_of(table.UniqueKeys.begin(), table.UniqueKeys.end(),
                     [&](const TUniqueKeyDef& k) { return covers(k.Columns); });
}

// Works in three steps that must keep their order: Check for every table, then Make, then Route.
// Check only collects candidates and looks columns up in the entities as they were read; Make
// replaces those columns with copies, so a Check after it would see a changed model.
class TRelationMaker {
 public:
  TRelationMaker(TDrawingSurface& surface, TReverseSummary& summary) : surface_(surface), summary_(summary) {}

  void Check(const TTableDef& table, TEntity& child,
             const std::unordered_map<std::string, TEntity*>& entities) {
    for (const auto& fk : table.ForeignKeys) {
      const auto parent = entities.find(fk.RefTable);
      if (parent == entities.end()) {
        LeaveOut(table, fk, "table " + Quoted(fk.RefTable) + " is not among the tables read");
        continue;
      }
      Candidate(table, fk, child, *parent->second);
    }
  }

  // Makes the relations, every entity's incoming primary relations before the relations
  // that leave it, so that a key is whole before it is carried on.
  void Make() {
    // For each entity, the primary relations into it that are neither made nor left out yet. It
    // may be handled once this is 0.
    std::unordered_map<const TEntity*, int> incoming;
    std::unordered_map<const TEntity*, std::vector<TCandidate*>> from;
    for (auto& c : candidates_) {
      from[c.Parent].push_back(&c);
      if (c.Primary) ++incoming[c.Child];
    }
    std::deque<const TEntity*> ready;
    // Entities without any foreign key start here too; a parent that depends on nothing is what
    // sets the others free.
    for (const auto& e : surface_.Entities)
      if (incoming[e.Object] == 0) ready.push_back(e.Object);
    std::unordered_set<const TEntity*> done;
    std::unordered_set<const TCandidate*> left;
    for (;;) {
      while (!ready.empty()) {
        const TEntity* e = ready.front();
        ready.pop_front();
        done.insert(e);
        for (TCandidate* c : from[e]) {
          if (left.count(c)) continue;
          // Relations that are not primary are made here as well, since they also copy the
          // parent's key and need it whole, but they hold no child back.
          MakeOne(*c);
          // Counted down even if MakeOne left the relation out, or the child would wait forever.
          if (c->Primary && --incoming[c->Child] == 0) ready.push_back(c->Child);
        }
      }
      // What is left waits on a cycle of primary relations: the first foreign key of it,
      // in the tables' order, is left out and the run goes on.
      const auto open = [&](const TCandidate& c) {
        return c.Primary && !left.count(&c) && !done.count(c.Parent) && !done.count(c.Child);
      };
      // Whether the open primary relations lead from `start` to `goal`.
      const auto reaches = [&](const TEntity* start, const TEntity* goal) {
        // A breadth-first search; `seen` keeps it from going round a cycle without end.
        std::deque<const TEntity*> queue{start};
        std::unordered_set<const TEntity*> seen{start};
        while (!queue.empty()) {
          const TEntity* e = queue.front();
          queue.pop_front();
          if (e == goal) return true;
          for (const TCandidate* c : from[e])
            if (open(*c) && seen.insert(c->Child).second) queue.push_back(c->Child);
        }
        return false;
      };
      TCandidate* breaker = nullptr;
      // Being open is not enough, because a relation behind a cycle waits too. With A to B, B to A
      // and B to C all primary, B to C is open, but C does not lead back to B, so only one of the
      // first two can be dropped.
      for (auto& c : candidates_)
        if (open(c) && reaches(c.Child, c.Parent)) {
          breaker = &c;
          break;
        }
      // With no open cycle left the queue has reached every entity, so the work is done. Each
      // earlier round drops one candidate, so the loop ends.
      if (breaker == nullptr) break;
      left.insert(breaker);
      LeaveOut(*breaker->Table, *breaker->Key,
               "it would close a cycle of primary relations, which the model refuses");
      // Dropping the relation may free its child; if other relations still hold it, the next round
      // looks for another breaker.
      if (--incoming[breaker->Child] == 0) ready.push_back(breaker->Child);
    }
  }

  // A pass of its own, so that it starts only after Make has laid out the last changed child.
  void Route() {
    for (TRelation* r : made_) r->SetDetached(false);
  }

 private:
  void LeaveOut(const TTableDef& table, const TForeignKeyDef& fk, const std::string& why) {
    summary_.ForeignKeysLeftOut.push_back(Describe(table, fk) + " left out: " + why + ".");
  }

  void Candidate(const TTableDef& table, const TForeignKeyDef& fk, TEntity& child, TEntity& parent) {
    const TAttributeList& key = parent.PrimaryKey();
    TCandidate c{&table, &fk, &child, &parent, {}, false, TCardinality::ZeroOrMore};
    // fk.Columns and fk.RefColumns are parallel lists, so equal lengths are needed before one is
    // indexed by a position in the other.
    bool keyMatch = key.Count() == fk.RefColumns.size() && fk.Columns.size() == fk.RefColumns.size();
    for (std::size_t k = 0; keyMatch && k < key.Count(); ++k) {
      const std::string& name = key.Object(static_cast<std::ptrdiff_t>(k))->Name();
      // Matched by name because a foreign key may list the columns in another order than the
      // parent's key. For a parent key (a, b) and a foreign key (x, y) to (b, a), a is found at 1
      // and gives y, then b at 0 gives x, so Columns is (y, x).
      const auto at = std::find(fk.RefColumns.begin(), fk.RefColumns.end(), name);
      if (at == fk.RefColumns.end()) {
        keyMatch = false;
        break;
      }
      bool inKey = false;
      TAttribute* column =
          FindColumn(child, fk.Columns[static_cast<std::size_t>(at - fk.RefColumns.begin())], inKey);
      if (column == nullptr) {
        keyMatch = false;
        break;
      }
      // The first column decides between primary and not; each later one must agree with it.
      if (k == 0) c.Primary = inKey;
      if (inKey != c.Primary) {
        LeaveOut(table, fk,
                 "some of its columns are in the primary key of " + Quoted(table.Name) +
                     " and some are not, and a relation keeps all its copies in one of the two");
        return;
      }
      c.Columns.push_back(column);
    }
    if (!keyMatch) {
      LeaveOut(table, fk,
               "it does not refer to the primary key of " + Quoted(fk.RefTable) +
                   ", and a relation carries the parent's primary key");
      return;
    }
    // MakeOne unlinks the column it replaces, so a second candidate with the same column would be
    // left with an attribute no longer in the child. The foreign key checked first keeps it.
    for (TAttribute* column : c.Columns)
      if (!used_.insert(column).second) {
        LeaveOut(table, fk, "column " + Quoted(column->Name()) + " is already the copy of another relation");
        return;
      }
    if (&child == &parent) {
      if (c.Primary) {
        LeaveOut(table, fk,
                 "it refers to its own table through key columns, and a relation of an entity to "
                 "itself cannot be a primary relation");
        return;
      }
      summary_.Notes.push_back(Describe(table, fk) +
                               " refers to its own table: kept as a relation of the entity "
                               "to itself.");
    }
    // Decided from the child's columns: if they hold a whole unique key, at most one child row can
    // match a parent row.
    c.Cardinality = Unique(table, child, fk.Columns) ? TCardinality::ZeroOrOne : TCardinality::ZeroOrMore;
    candidates_.push_back(std::move(c));
  }

  static TSmallPoint Centre(const TEntity& b) {
    // Clamped because route points are 16-bit while the sum is a plain integer.
    return TSmallPoint{ClampInt16(b.Left() + b.Width() / 2), ClampInt16(b.Top() + b.Height() / 2)};
  }

  // Builds the relation, adds it to the surface and puts each copied key attribute where the
  // child's own column stood. Make calls it only once the parent's key is final.
  void MakeOne(TCandidate& c) {
    auto relation = std::make_unique<TRelation>(&surface_);
    relation->Parent = c.Parent;
    relation->Child = c.Child;
    relation->Cardinality = c.Cardinality;
    relation->RoutePoint1 = Centre(*c.Parent);
    relation->RoutePoint3 = Centre(*c.Child);
    relation->RoutePoint2 = {WrapInt16((relation->RoutePoint1.X + relation->RoutePoint3.X) / 2),
                             WrapInt16((relation->RoutePoint1.Y + relation->RoutePoint3.Y) / 2)};
    if (!c.Key->Name.empty()) relation->SetRelationName(c.Key->Name);
    // Asked while the relation is still owned here, so a refusal just destroys it and the surface
    // stays as it was.
    if (c.Primary && !relation->PresetRelateToPrimaryKey(true)) {
      LeaveOut(*c.Table, *c.Key, "it would close a cycle of primary relations, which the model refuses");
      return;
    }
    TRelation* r = surface_.AddRelation(std::move(relation));
    TEntity& child = *c.Child;
    for (std::size_t i = 0; i < c.Columns.size(); ++i) {
      // Copy i pairs with column i because Columns was filled in the parent's key order.
      TAttribute* copy = r->ForeignKeys().Object(static_cast<std::ptrdiff_t>(i));
      TAttribute* column = c.Columns[i];
      const TAttributeList& list = c.Primary ? child.PrimaryKey() : child.Attributes();
      // Taken before the unlink, while the column still has a place to remember.
      const std::ptrdiff_t at = list.IndexOfObject(column);
      // The copy becomes the column: its name, type and nullability are the database's.
      // The child's own relations are made later, so nothing has been carried from it yet.
      copy->SetName(column->Name());
      if (column->ColumnName().empty())
        copy->ClearColumnName();
      else
        copy->SetColumnName(column->ColumnName());
      copy->SetColumnType(column->ColumnType());
      copy->AllowNulls = column->AllowNulls;
      copy->NullableKey = column->NullableKey;
      copy->Description = column->Description;
      // The column's attribute goes; the copy takes its place.
      if (c.Primary)
        child.UnlinkKeyAttribute(at);
      else
        child.UnlinkNonKeyAttribute(at);
      // Looked up only now, since the unlink shifts what follows. With the column at 1 and the
      // copy at 3, the copy is at 2 after the unlink and moves to 1.
      const std::ptrdiff_t from = list.IndexOfObject(copy);
      child.SetListText(c.Primary, from, copy->Name());
      child.MoveAttribute(c.Primary, from, at);
    }
    surface_.LayoutEntity(child);
    made_.push_back(r);
    ++summary_.RelationsMade;
  }

  TDrawingSurface& surface_;
  TReverseSummary& summary_;
  // Make keeps pointers to these candidates in its maps and sets.
  std::deque<TCandidate> candidates_;  // stable addresses
  std::unordered_set<const TAttribute*> used_;
  std::vector<TRelation*> made_;
};

}  // namespace

void AddForeignKeyRelations(TDrawingSurface& surface,
                            const std::vector<std::pair<const TTableDef*, TEntity*>>& built,
                            TReverseSummary& summary) {
  std::unordered_map<std::string, TEntity*> entities;
  // Keyed by the table's own name, which foreign keys refer to; an entity may carry another name
  // when tables differ only in letter case.
  for (const auto& [def, entity] : built) entities.emplace(def->Name, entity);
  TRelationMaker maker(surface, summary);
  // Every table is checked before the first relation is made, because a foreign key may point to a
  // table later in the list.
  for (const auto& [def, entity] : built) maker.Check(*def, *entity, entities);
  maker.Make();
  maker.Route();
}

}  // namespace tavix
