#pragma once

#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace tavix {

// The graph the layout sees: boxes with their sizes and edges from parent to child.
struct TLayoutGraph {
  struct TNode {
    int Width = 0;
    int Height = 0;
  };
  struct TEdge {
    int Parent = 0;
    int Child = 0;
    // Width of the edge's name label: the packing keeps room for it beside the boxes.
    int LabelWidth = 0;
  };
  std::vector<TNode> Nodes;
  std::vector<TEdge> Edges;
};

// Gaps in pixels: between boxes of a rank, between ranks (the band that holds the name
// labels, so never less than a label's height and a few pixels), and between components.
struct TLayoutSpacing {
  int NodeGap = 24;
  int RankGap = 44;
  int ComponentGap = 40;
};

// Which engine laid a connected component out.
enum class TLayoutEngine { Single, Dot, Layered };

struct TGraphLayout {
  // Top-left corner of each node; the layout starts at (0, 0).
  std::vector<TPoint> Positions;
  int Width = 0;
  int Height = 0;
  int DotComponents = 0;
  int LayeredComponents = 0;
  int SingleComponents = 0;
};

struct TLayoutTarget {
  // Width over height of the area the components are packed into.
  double Aspect = 0.8;
  // The packing never makes a row wider than this (it may when one component is wider).
  int MaxWidth = 32000;
  // A component taller than this is folded into columns (the simpler layering only).
  int MaxHeight = 32000;
  // Components larger than this many nodes are laid out by the simpler layering.
  int DotNodeLimit = 400;
};

// Lays every connected component out separately (Graphviz dot, or for large or very wide
// components the simpler layering), parents above children, then packs the components in
// rows, tallest first, into an area of about the target's shape. Deterministic.
TGraphLayout LayoutGraph(const TLayoutGraph& graph, const TLayoutSpacing& spacing,
                         const TLayoutTarget& target);

// The connected components (edges taken both ways), each a list of node numbers in
// ascending order; components ordered by their lowest node.
std::vector<std::vector<int>> ConnectedComponents(const TLayoutGraph& graph);

}  // namespace tavix
