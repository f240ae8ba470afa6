#include "surface/DrawingSurface.h"

#include "platform/Rounding.h"

namespace tavix {

TDrawingSurface::TDrawingSurface() { SetDrawingTool(dtPointer); }

TDrawingSurface::~TDrawingSurface() {
  // Labels, then relations, then entities, then domains, each list from last to first.
  Labels.Clear();
  ForgetRelations();
  Entities.Clear();
  Domains.Clear();
}

namespace {
std::int16_t Next(std::int16_t counter) { return WrapInt16(counter + 1); }

TChangeNotice About(TChangeKind kind, TDomain* d) { return {.Kind = kind, .Domain = d}; }
TChangeNotice About(TChangeKind kind, TEntity* e) { return {.Kind = kind, .Entity = e}; }
TChangeNotice About(TChangeKind kind, TRelation* r) { return {.Kind = kind, .Relation = r}; }
TChangeNotice About(TChangeKind kind, TTextLabel* l) { return {.Kind = kind, .Label = l}; }
}  // namespace

// ---- tools and modes ------------------------------------------------------------------

void TDrawingSurface::FireToolChange() {
  if (OnDrawingToolChange) OnDrawingToolChange(*this);
}

void TDrawingSurface::SetDrawingTool(TDrawingTool tool) {
  active_tool_ = tool;
  PickState = (tool == dtRelationOneToMany || tool == dtRelationOneToOne) ? psPickParent : psIdle;
  FireToolChange();
}

void TDrawingSurface::SetEntityDisplayMode(TEntityDisplayMode mode) {
  display_mode_ = mode;
  // The box is laid out as it is painted; lay it out now too, so that sizes and routes are
  // right at once even when nothing shows the surface.
  for (const auto& entry : Entities) {
    LayoutEntity(*entry.Object);
    entry.Object->Invalidate();
  }
}

// ---- adding ---------------------------------------------------------------------------

TDomain* TDrawingSurface::AddDomain(std::unique_ptr<TDomain> domain) {
  TDomain* d = domain.get();
  if (d->Name().empty()) d->SetName("Domain" + std::to_string(DomainCounter));
  Domains.Add(d->Name(), std::move(domain));
  DomainCounter = Next(DomainCounter);
  Notices.Notify(About(TChangeKind::Added, d));
  return d;
}

TEntity* TDrawingSurface::AddEntity(std::unique_ptr<TEntity> entity) {
  TEntity* e = entity.get();
  e->OnMouseDown = [this, e](TGraphicControl&, TMouseButton b, TShiftState s, int x, int y) {
    EntityMouseDown(*e, b, s, x, y);
  };
  e->OnMouseMove = [this, e](TGraphicControl&, TShiftState s, int x, int y) { EntityMouseMove(*e, s, x, y); };
  e->OnMouseUp = [this, e](TGraphicControl&, TMouseButton b, TShiftState s, int x, int y) {
    EntityMouseUp(*e, b, s, x, y);
  };
  e->OnClick = [this, e](TGraphicControl&) { EntityClick(*e); };
  e->OnDblClick = [this, e](TGraphicControl&) { EntityDblClick(*e); };
  e->SetParent(this);
  if (e->EntityName().empty()) e->SetDefaultNames("Entity" + std::to_string(EntityCounter));
  Entities.Add(e->EntityName(), std::move(entity));
  EntityCounter = Next(EntityCounter);
  Notices.Notify(About(TChangeKind::Added, e));
  return e;
}

TRelation* TDrawingSurface::AddRelation(std::unique_ptr<TRelation> relation) {
  TRelation* r = relation.get();
  TTextLabel& label = r->NameLabel();
  label.OnDblClick = [this, r](TGraphicControl&) { RelationDblClick(*r); };
  label.OnMouseDown = [this, r](TGraphicControl&, TMouseButton b, TShiftState s, int x, int y) {
    NameLabelMouseDown(*r, b, s, x, y);
  };
  for (const auto& seg : r->Segments()) {
    TRelationSegment* s = seg.get();
    s->OnMouseDown = [this, s](TGraphicControl&, TMouseButton b, TShiftState sh, int x, int y) {
      SegmentMouseDown(*s, b, sh, x, y);
    };
    s->OnMouseMove = [this, s](TGraphicControl&, TShiftState sh, int x, int y) {
      SegmentMouseMove(*s, sh, x, y);
    };
    s->OnMouseUp = [this, s](TGraphicControl&, TMouseButton b, TShiftState sh, int x, int y) {
      SegmentMouseUp(*s, b, sh, x, y);
    };
    s->OnDblClick = [this, r](TGraphicControl&) { RelationDblClick(*r); };
  }
  label.SetParent(this);
  for (const auto& seg : r->Segments()) seg->SetParent(this);
  label.SetFont(ZoomedFont());
  if (r->RelationName().empty()) r->SetRelationName("Relation" + std::to_string(RelationCounter));
  LinkRelation(std::move(relation));
  RelationCounter = Next(RelationCounter);
  r->MigrateParentKeys();  // lays the child out again
  Notices.Notify(About(TChangeKind::Added, r));
  return r;
}

TTextLabel* TDrawingSurface::AddLabel(std::unique_ptr<TTextLabel> label) {
  TTextLabel* l = label.get();
  l->OnMouseDown = [this, l](TGraphicControl&, TMouseButton b, TShiftState s, int x, int y) {
    LabelMouseDown(*l, b, s, x, y);
  };
  l->OnMouseMove = [this, l](TGraphicControl&, TShiftState s, int x, int y) { LabelMouseMove(*l, s, x, y); };
  l->OnMouseUp = [this, l](TGraphicControl&, TMouseButton b, TShiftState s, int x, int y) {
    LabelMouseUp(*l, b, s, x, y);
  };
  l->OnDblClick = [this, l](TGraphicControl&) { LabelDblClick(*l); };
  l->SetParent(this);
  l->SetFont(ZoomedFont());
  l->Name = "Label" + std::to_string(LabelCounter);
  if (l->Caption().empty()) l->SetCaption(l->Name);
  l->SendToBack();
  Labels.Add(l->Name, std::move(label));
  LabelCounter = Next(LabelCounter);
  Notices.Notify(About(TChangeKind::Added, l));
  return l;
}

// ---- renaming -------------------------------------------------------------------------

void TDrawingSurface::RenameDomain(std::ptrdiff_t position, const std::string& name) {
  TDomain* d = Domains.Object(position);
  d->SetName(name);
  Domains.SetText(position, d->Name());
  Notices.Notify(About(TChangeKind::Changed, d));
}

void TDrawingSurface::RenameEntity(std::ptrdiff_t position, const std::string& name) {
  TEntity* e = Entities.Object(position);
  e->SetEntityName(name);
  Entities.SetText(position, e->EntityName());
  Notices.Notify(About(TChangeKind::Changed, e));
}

void TDrawingSurface::RenameRelation(std::ptrdiff_t position, const std::string& name) {
  TRelation* r = Relations.Object(position);
  r->SetRelationName(name);
  Relations.SetText(position, r->RelationName());
  Notices.Notify(About(TChangeKind::Changed, r));
}

void TDrawingSurface::RenameLabel(std::ptrdiff_t position, const std::string& text) {
  Labels.SetText(position, CutText(text));
  Notices.Notify(About(TChangeKind::Changed, Labels.Object(position)));
}

// ---- deleting -------------------------------------------------------------------------

void TDrawingSurface::DeleteDomain(std::ptrdiff_t position) {
  Notices.Notify(About(TChangeKind::Removing, Domains.Object(position)));
  Domains.Delete(position);
}

void TDrawingSurface::DeleteEntity(std::ptrdiff_t position) {
  TEntity* e = Entities.Object(position);
  Notices.Notify(About(TChangeKind::Removing, e));
  // Its relations from the last in Relations to the first, found without a walk through
  // every relation (Clear deletes every entity).
  const std::vector<TRelation*> relations = RelationsTouching(*e);
  for (auto it = relations.rbegin(); it != relations.rend(); ++it) DeleteRelation(RelationPosition(**it));
  if (PickedParent == e) PickedParent = nullptr;
  Entities.Delete(position);
}

void TDrawingSurface::DeleteRelation(std::ptrdiff_t position) {
  TRelation* r = Relations.Object(position);
  Notices.Notify(About(TChangeKind::Removing, r));
  r->RemoveForeignKeys();
  UnlinkRelation(position);  // freed as the result goes
}

void TDrawingSurface::DeleteLabel(std::ptrdiff_t position) {
  Notices.Notify(About(TChangeKind::Removing, Labels.Object(position)));
  Labels.Delete(position);
}

void TDrawingSurface::DeleteSelected() {
  for (auto i = static_cast<std::ptrdiff_t>(Entities.Count()) - 1; i >= 0; --i)
    if (Entities.Object(i)->Selected()) DeleteEntity(i);
  for (auto i = static_cast<std::ptrdiff_t>(Relations.Count()) - 1; i >= 0; --i)
    if (Relations.Object(i)->Selected()) DeleteRelation(i);
  for (auto i = static_cast<std::ptrdiff_t>(Labels.Count()) - 1; i >= 0; --i)
    if (LabelState(*Labels.Object(i)) == TLabelState::Selected) DeleteLabel(i);
  SetDrawingTool(dtPointer);
}

void TDrawingSurface::Clear() {
  for (auto i = static_cast<std::ptrdiff_t>(Entities.Count()) - 1; i >= 0; --i) DeleteEntity(i);
  for (auto i = static_cast<std::ptrdiff_t>(Domains.Count()) - 1; i >= 0; --i) DeleteDomain(i);
  for (auto i = static_cast<std::ptrdiff_t>(Labels.Count()) - 1; i >= 0; --i) DeleteLabel(i);
  DomainCounter = EntityCounter = RelationCounter = LabelCounter = 1;
}

}  // namespace tavix
