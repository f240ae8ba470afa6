#pragma once

#include <vector>

#include "arrange/GraphLayout.h"

namespace tavix {

// One connected component as its engine sees it: nodes numbered 0..n-1, edges between them
// (no edge from a node to itself).
struct TComponent {
  std::vector<TLayoutGraph::TNode> Nodes;
  std::vector<std::pair<int, int>> Edges;  // parent, child
};

// Top-left corners of the component's nodes, starting near (0, 0), and the extent.
struct TComponentPlacement {
  std::vector<TPoint> Positions;
  int Width = 0;
  int Height = 0;
  bool Ok = false;
};

// Graphviz dot, top to bottom. `fan`: a node with more leaf children than this staggers
// them over several ranks, so a star does not become one endless row. Not Ok when
// Graphviz could not lay the graph out.
TComponentPlacement DotLayout(const TComponent& component, const TLayoutSpacing& spacing, int fan);

// The simpler layering for components too large for dot: ranks by longest path (cycles
// broken by depth-first order), order in a rank by the mean position of the parents, and
// each rank wrapped into rows no wider than `wrapWidth`. Every row of a rank lies below
// every row of the rank before, so parents stay above their children, unless the rows
// pass `maxHeight`: then they continue in another column to the right. Linear in the
// size of the component but for the sorting.
TComponentPlacement LayeredLayout(const TComponent& component, const TLayoutSpacing& spacing, int wrapWidth,
                                  int maxHeight);

}  // namespace tavix
