#pragma once

#include <unordered_map>

#include "arrange/BoxIndex.h"
#include "surface/DrawingSurface.h"

namespace tavix {

// Chooses route points for relations whose boxes have been placed, then routes each with
// the model's own routing. Of the routes the model can draw between the two boxes (where
// the line touches each box, where the middle piece runs), it takes one whose name label
// meets no box; among those, one whose label meets the fewest labels already placed,
// then whose line crosses the fewest boxes, then the one nearest the lower (or right)
// box.
class TRoutePlanner {
 public:
  explicit TRoutePlanner(TDrawingSurface& surface);

  // Every entity box is an obstacle for labels; so is every text label.
  void IndexBoxes();
  // A name label that stays where it is (a relation not routed again).
  void AddFixedLabel(const TRect& rect) { labels_.Add(rect); }

  void Route(TRelation& relation);

  // Relations whose label still meets a box: a relation from a box to itself (the model
  // draws no line for it and centres its label on the box's right edge), or one between
  // boxes with no free place for its label between them.
  int LabelsNotClear = 0;

 private:
  struct TChoice;
  bool Choose(TRelation& r, int kind, TChoice& best) const;

  TDrawingSurface& surface_;
  TBoxIndex boxes_;
  TBoxIndex labels_;
  // The pieces of the lines routed so far, each with the parent of its relation.
  TBoxIndex pieces_;
  std::vector<const TEntity*> piece_parent_;
  std::vector<bool> piece_middle_;
  std::unordered_map<const TEntity*, int> item_of_;
};

}  // namespace tavix
