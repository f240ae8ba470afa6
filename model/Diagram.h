#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/ChangeNotices.h"
#include "model/DiagramView.h"
#include "model/ErUnit.h"

namespace tavix {

// One diagram as the model sees it: owns every domain, entity, relation and text label,
// keeps the counters that name new objects, the diagram's name, comment and font, and
// announces every change through Notices. Whatever shows the diagram installs itself as
// its view; with none, the layout, routing and painting calls of the objects do nothing.
//
// Relations enter and leave Relations only through LinkRelation and UnlinkRelation (the
// add, delete and clear operations), with Parent and Child set before and kept after;
// that keeps an index from each entity to its relations, so that key changes and deletions
// do not scan every relation of a large diagram. Should the list change any other way, the
// lookups notice the count differing and scan the list instead.
class TDiagram {
 public:
  TDiagram() = default;
  virtual ~TDiagram();
  TDiagram(const TDiagram&) = delete;
  TDiagram& operator=(const TDiagram&) = delete;

  // ---- collections and names
  TNameList<TDomain> Domains;
  TNameList<TEntity> Entities;
  TNameList<TRelation> Relations;
  TNameList<TTextLabel> Labels;
  std::int16_t DomainCounter = 1;
  std::int16_t EntityCounter = 1;
  std::int16_t RelationCounter = 1;
  std::int16_t LabelCounter = 1;
  std::string DiagramName;
  std::string DiagramComment;
  std::uint8_t DisplayLocation = 3;  // 0 TopLeft, 1 BottomLeft, 2 TopRight, 3 BottomRight

  TDomain* AddDomain(std::unique_ptr<TDomain> domain);
  TEntity* AddEntity(std::unique_ptr<TEntity> entity);
  // Parent, Child, Cardinality and route points set. The caller routes and shows it.
  TRelation* AddRelation(std::unique_ptr<TRelation> relation);
  TTextLabel* AddLabel(std::unique_ptr<TTextLabel> label);
  void RenameDomain(std::ptrdiff_t position, const std::string& name);
  void RenameEntity(std::ptrdiff_t position, const std::string& name);
  void RenameRelation(std::ptrdiff_t position, const std::string& name);
  void RenameLabel(std::ptrdiff_t position, const std::string& text);
  void DeleteDomain(std::ptrdiff_t position);
  void DeleteEntity(std::ptrdiff_t position);
  void DeleteRelation(std::ptrdiff_t position);
  void DeleteLabel(std::ptrdiff_t position);
  void Clear();

  // Told of every object added, renamed or about to be deleted through the operations
  // above (Clear included), of moves by the mouse and the keys and of a new diagram font;
  // the diagram's own destruction tells nothing. Whoever edits objects or the diagram's
  // fields directly announces it here with ChangeOf.
  TChangeNotices Notices;

  // The font boxes and labels are drawn in (at 100%). The file keeps it with the diagram,
  // so it is the model's; the view lays out with it.
  const TFont& Font() const { return font_; }
  void SetDiagramFont(const TFont& font);

  TDiagramView* View() const { return view_; }

  // The width and height (at 100%) the last file read into the diagram states; none until
  // one is read, and Clear keeps them, as it keeps the view's size. The view is told them
  // and shows the diagram at that size. With no view they are the extent a file written
  // from the diagram states again; with none stated, the extent its boxes and labels need.
  const std::optional<TPoint>& StatedExtent() const { return stated_extent_; }
  void StateExtent(TPoint extent);

  // The relations whose Parent is `entity`, in the order of Relations.
  std::vector<TRelation*> RelationsFrom(const TEntity& entity) const;
  // The relations whose Parent or Child is `entity`, in the order of Relations.
  std::vector<TRelation*> RelationsTouching(const TEntity& entity) const;
  // Position of `relation` in Relations, or -1.
  std::ptrdiff_t RelationPosition(const TRelation& relation) const;

 protected:
  // The view outlives its installation: it uninstalls itself (nullptr) before it goes.
  void SetView(TDiagramView* view) { view_ = view; }
  // Labels, then relations, then entities, then domains, each list from last to first,
  // with no notice.
  void FreeObjects();

  // Appends to Relations, which takes the relation over, and indexes it.
  TRelation* LinkRelation(std::unique_ptr<TRelation> relation);
  // Takes entry `position` out of Relations and the index.
  std::unique_ptr<TRelation> UnlinkRelation(std::ptrdiff_t position);
  // Empties Relations, freeing every relation, and the index.
  void ForgetRelations();

 private:
  bool IndexValid() const { return linked_ == Relations.Count(); }

  TDiagramView* view_ = nullptr;
  TFont font_;
  std::optional<TPoint> stated_extent_;
  std::unordered_map<const TEntity*, std::vector<TRelation*>> from_;
  std::unordered_map<const TEntity*, std::vector<TRelation*>> to_;
  std::size_t linked_ = 0;
  std::uint64_t next_order_ = 0;
};

// The notices a step of many changes of `diagram` is batched under (one notice, each box
// laid out once), or none, so no batch, when there is no diagram or nothing to carry.
inline const TChangeNotices* StepNotices(const TDiagram* diagram, bool manyChanges) {
  return diagram && manyChanges ? &diagram->Notices : nullptr;
}

}  // namespace tavix
