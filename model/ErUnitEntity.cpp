// Entities: their names, their two attribute lists and the operations on them.
#include "model/ErUnit.h"

#include "model/Diagram.h"
#include "platform/MessageService.h"
#include "platform/TextRules.h"

namespace tavix {

// ---- TEntity --------------------------------------------------------------------------

TEntity::TEntity(TDiagram* owner) : owner_(owner) { SetBounds(0, 0, 60, 20); }

// The non-key attributes go first, then the key, each list from its last entry.
TEntity::~TEntity() {
  attributes_.Clear();
  primary_key_.Clear();
}

bool TEntity::SetEntityName(const std::string& name) {
  const std::string n = CutText(name);
  // The comparison uses the cut name, and a name counted as the same returns before the duplicate
  // check, which would otherwise find this entity itself.
  if (SameText(n, entity_name_)) return true;
  if (owner_ && owner_->Entities.IndexOf(n) >= 0) {
    Messages().Error("Duplicate Entity Name \"" + n + "\".");
    return false;
  }
  // The table name follows the entity name only while it is still the one derived from it, so this
  // must run before entity_name_ changes. Renaming "Order Item" to "Order Line" turns table
  // "Order_Item" into "Order_Line", but a table called "ORD" keeps its name.
  if (table_name_ == BlanksToUnderscores(entity_name_)) table_name_ = BlanksToUnderscores(n);
  entity_name_ = n;
  Invalidate();
  return true;
}

bool TEntity::SetTableName(const std::string& name) {
  const std::string n = CutText(name);
  if (n == table_name_) return true;
  if (owner_ && owner_->Entities.IndexOf(n) >= 0) {
    Messages().Error("Duplicate Table Name \"" + n + "\".");
    return false;
  }
  table_name_ = n;
  Invalidate();
  Announce();
  return true;
}

void TEntity::SetDefaultNames(const std::string& name) {
  entity_name_ = CutText(name);
  // Blanks stay in the table name here. For a name with blanks it therefore differs from the
  // underscore form, and a later SetEntityName leaves it alone.
  table_name_ = entity_name_;
}

void TEntity::SetSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  Invalidate();
}

void TEntity::Announce() {
  if (owner_) owner_->Notices.Notify(ChangeOf(this));
}

namespace {

// The relations whose parent is `entity`, in list order. Taken as a snapshot: carrying
// never adds or removes relations, but the snapshot keeps the walk independent of that.
std::vector<TRelation*> RelationsOf(const TEntity& entity) {
  if (!entity.Owner()) return {};
  return entity.Owner()->RelationsFrom(entity);
}

// A new attribute of that name (cut to the limit), its column name derived from it.
std::unique_ptr<TAttribute> NamedAttribute(const std::string& name) {
  auto attribute = std::make_unique<TAttribute>();
  attribute->SetName(name);
  attribute->DeriveColumnName(attribute->Name());
  return attribute;
}

}  // namespace

// The attribute enters this key before it is carried, since each relation copies from it and
// remembers its address. A copy that lands in a child's key comes back through this method and is
// carried on: with primary relations A to B to C, a new key of A reaches B, then C. The walk ends
// because primary relations form no cycle.
TAttribute* TEntity::AddKeyAttribute(const std::string& name, std::unique_ptr<TAttribute> attribute) {
  const std::vector<TRelation*> relations = RelationsOf(*this);
  const TChangeNotices::TBatch carrying(StepNotices(owner_, !relations.empty()));
  TAttribute* a = primary_key_.Add(name, std::move(attribute));
  for (TRelation* r : relations) r->CarryNewKey(*a);
  Announce();
  return a;
}

TAttribute* TEntity::InsertKeyAttribute(std::ptrdiff_t position, const std::string& name) {
  // One more than the count is allowed, because inserting at the end is valid: a key of three
  // attributes takes positions 0 to 3.
  CheckPosition("TEntity::InsertKeyAttribute", position, primary_key_.Count() + 1);
  auto attribute = NamedAttribute(name);
  // The text is copied out before the attribute is moved in the Insert call, as the order in which
  // arguments are evaluated is not fixed.
  const std::string text = attribute->Name();
  const std::vector<TRelation*> relations = RelationsOf(*this);
  const TChangeNotices::TBatch carrying(StepNotices(owner_, !relations.empty()));
  TAttribute* a = primary_key_.Insert(position, text, std::move(attribute));
  // The copies are added to the child's list in the usual way; the position chosen here is not
  // carried.
  for (TRelation* r : relations) r->CarryNewKey(*a);
  Announce();
  return a;
}

void TEntity::RenameKeyAttribute(std::ptrdiff_t position, const std::string& name) {
  TAttribute* a = primary_key_.Object(position);
  const std::string n = CutText(name);
  const std::vector<TRelation*> relations = RelationsOf(*this);
  const TChangeNotices::TBatch carrying(StepNotices(owner_, !relations.empty()));
  // Relations get the cut name, the same text this attribute takes below, so a copy that follows
  // the rename matches its source.
  for (TRelation* r : relations) r->CarryRename(*a, n);
  a->SetName(n);
  // If the derived text is not a valid identifier, the attribute keeps its former column name.
  a->DeriveColumnName(n);
  primary_key_.SetText(position, a->Name());
  Announce();
}

std::unique_ptr<TAttribute> TEntity::UnlinkKeyAttribute(std::ptrdiff_t position) {
  TAttribute* a = primary_key_.Object(position);
  const std::vector<TRelation*> relations = RelationsOf(*this);
  const TChangeNotices::TBatch carrying(StepNotices(owner_, !relations.empty()));
  // Each relation finds its entry by the attribute's address, so the copies go while the attribute
  // is still alive. Where a copy is itself a key of the child, that child's own copies go before
  // it.
  for (TRelation* r : relations) r->CarryRemoval(*a);
  // The carrying never touches this entity's key unless a relation joins the entity to
  // itself, which is never a primary relation; the position is still that of `a`.
  std::unique_ptr<TAttribute> taken = primary_key_.Take(primary_key_.IndexOfObject(a));
  Announce();
  return taken;
}

bool TEntity::DeleteKeyAttribute(std::ptrdiff_t position) {
  // A relation still refers to a copy by pointer, so freeing one here would leave that pointer
  // dangling. Copies leave through their relation instead.
  if (primary_key_.Object(position)->IsForeignKey) return false;
  UnlinkKeyAttribute(position);  // freed as the result goes
  return true;
}

TAttribute* TEntity::AddNonKeyAttribute(const std::string& name, std::unique_ptr<TAttribute> attribute) {
  // Nothing is carried, because relations copy only the attributes of the primary key.
  TAttribute* a = attributes_.Add(name, std::move(attribute));
  Announce();
  return a;
}

TAttribute* TEntity::InsertNonKeyAttribute(std::ptrdiff_t position, const std::string& name) {
  CheckPosition("TEntity::InsertNonKeyAttribute", position, attributes_.Count() + 1);
  auto attribute = NamedAttribute(name);
  const std::string text = attribute->Name();
  TAttribute* a = attributes_.Insert(position, text, std::move(attribute));
  Announce();
  return a;
}

void TEntity::RenameNonKeyAttribute(std::ptrdiff_t position, const std::string& name) {
  TAttribute* a = attributes_.Object(position);
  a->SetName(name);
  a->DeriveColumnName(a->Name());
  attributes_.SetText(position, a->Name());
  Announce();
}

// Foreign-key copies are not refused here, unlike in DeleteNonKeyAttribute: relations use this to
// remove a copy or to move it into the key.
std::unique_ptr<TAttribute> TEntity::UnlinkNonKeyAttribute(std::ptrdiff_t position) {
  std::unique_ptr<TAttribute> taken = attributes_.Take(position);
  Announce();
  return taken;
}

bool TEntity::DeleteNonKeyAttribute(std::ptrdiff_t position) {
  if (attributes_.Object(position)->IsForeignKey) return false;
  attributes_.Delete(position);
  Announce();
  return true;
}

// Copies are accepted, since CarryColumnType sets a child's copy through this method.
// ChangeColumnType is the variant that refuses them.
void TEntity::SetColumnType(bool isKey, std::ptrdiff_t position, const std::string& type) {
  if (!isKey) {
    attributes_.Object(position)->SetColumnType(type);
    Announce();
    return;
  }
  const std::vector<TRelation*> relations = RelationsOf(*this);
  const TChangeNotices::TBatch carrying(StepNotices(owner_, !relations.empty()));
  TAttribute* a = primary_key_.Object(position);
  a->SetColumnType(type);
  // The type is read back from the attribute, so the copies get the text as cut.
  for (TRelation* r : relations) r->CarryColumnType(*a, a->ColumnType());
  Announce();
}

bool TEntity::ChangeColumnType(bool isKey, std::ptrdiff_t position, const std::string& type) {
  const TAttributeList& list = isKey ? primary_key_ : attributes_;
  // The type of a copy is dictated by its source, so only the source may be changed and the
  // relation carries the new type down.
  if (list.Object(position)->IsForeignKey) return false;
  SetColumnType(isKey, position, type);
  return true;
}

void TEntity::Paint(TCanvas& canvas) {
  if (TDiagramView* view = owner_ ? owner_->View() : nullptr) view->PaintEntity(*this, canvas);
}

// Only the text of the list entry changes; the attribute's own name stays, and no notice is sent.
void TEntity::SetListText(bool isKey, std::ptrdiff_t position, const std::string& text) {
  (isKey ? primary_key_ : attributes_).SetText(position, text);
}

void TEntity::MoveAttribute(bool isKey, std::ptrdiff_t from, std::ptrdiff_t to) {
  TAttributeList& list = isKey ? primary_key_ : attributes_;
  // Both checked first, so a bad target cannot drop the attribute from its list.
  CheckPosition("TEntity::MoveAttribute", from, list.Count());
  // The target must be below the current count, as the list is one shorter when the entry goes
  // back in and its end is then count - 1.
  CheckPosition("TEntity::MoveAttribute", to, list.Count());
  if (from == to) return;
  std::string text = list.Text(from);
  std::unique_ptr<TAttribute> a = list.Take(from);
  // The target counts in the shortened list, so the entry ends exactly there. Moving A from 0 to 2
  // in A, B, C, D leaves B, C, D and then gives B, C, A, D. Relations hold addresses, not
  // positions, so their entries stay valid.
  list.Insert(to, std::move(text), std::move(a));
}

}  // namespace tavix
