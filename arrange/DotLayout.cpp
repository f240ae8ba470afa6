// One component through Graphviz's dot: boxes of fixed size (1 pixel taken as 1 point),
// no edge drawing (the model routes its own lines), positions read back top-down.
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#include <graphviz/types.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "arrange/ComponentLayout.h"

namespace tavix {

namespace {

// Graphviz takes lengths in inches of 72 points.
std::string Inches(int pixels) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", pixels / 72.0);
  return text;
}

// cgraph wants writable strings for names and values.
struct TAttributes {
  Agraph_t* graph;
  Agsym_t* Declare(int kind, const char* name, const std::string& fallback) {
    std::string n = name;
    std::string v = fallback;
    return agattr(graph, kind, n.data(), v.data());
  }
  static void Set(void* object, Agsym_t* symbol, const std::string& value) {
    std::string v = value;
    agxset(object, symbol, v.data());
  }
};

struct TGvcDeleter {
  void operator()(GVC_t* gvc) const { gvFreeContext(gvc); }
};
struct TGraphDeleter {
  void operator()(Agraph_t* g) const { agclose(g); }
};

// Leaf children of a node with many of them get edges of growing minimum length, 1 to
// `levels`, so they spread over several ranks (the stagger of Graphviz's unflatten).
std::vector<int> StaggeredLengths(const TComponent& c, int fan) {
  const std::size_t n = c.Nodes.size();
  std::vector<int> out(n, 0), in(n, 0);
  for (const auto& [p, ch] : c.Edges) {
    ++out[static_cast<std::size_t>(p)];
    ++in[static_cast<std::size_t>(ch)];
  }
  auto isLeaf = [&](int v) {
    return out[static_cast<std::size_t>(v)] == 0 && in[static_cast<std::size_t>(v)] == 1;
  };
  std::vector<int> leafChildren(n, 0);
  for (const auto& [p, ch] : c.Edges)
    if (isLeaf(ch)) ++leafChildren[static_cast<std::size_t>(p)];
  std::vector<int> lengths(c.Edges.size(), 1);
  std::vector<int> seen(n, 0);
  for (std::size_t e = 0; e < c.Edges.size(); ++e) {
    const auto [p, ch] = c.Edges[e];
    const int count = leafChildren[static_cast<std::size_t>(p)];
    if (!isLeaf(ch) || count <= fan) continue;
    const int levels = std::min((count + fan - 1) / fan, static_cast<int>(std::ceil(std::sqrt(count))));
    lengths[e] = 1 + seen[static_cast<std::size_t>(p)]++ % levels;
  }
  return lengths;
}

}  // namespace

TComponentPlacement DotLayout(const TComponent& c, const TLayoutSpacing& spacing, int fan) {
  TComponentPlacement placement;
  agseterr(AGERR);  // warnings are Graphviz's business, not the user's
  std::unique_ptr<GVC_t, TGvcDeleter> gvc(gvContext());
  if (!gvc) return placement;
  std::string name = "component";
  std::unique_ptr<Agraph_t, TGraphDeleter> g(agopen(name.data(), Agdirected, nullptr));
  TAttributes attrs{g.get()};
  attrs.Declare(AGRAPH, "rankdir", "TB");
  attrs.Declare(AGRAPH, "nodesep", Inches(spacing.NodeGap));
  attrs.Declare(AGRAPH, "ranksep", Inches(spacing.RankGap));
  attrs.Declare(AGRAPH, "splines", "");  // no edge routing: the model routes its own lines
  attrs.Declare(AGNODE, "shape", "box");
  attrs.Declare(AGNODE, "fixedsize", "true");
  attrs.Declare(AGNODE, "label", "");
  attrs.Declare(AGNODE, "margin", "0");
  Agsym_t* width = attrs.Declare(AGNODE, "width", "1");
  Agsym_t* height = attrs.Declare(AGNODE, "height", "1");
  Agsym_t* minlen = attrs.Declare(AGEDGE, "minlen", "1");

  std::vector<Agnode_t*> nodes;
  nodes.reserve(c.Nodes.size());
  for (std::size_t i = 0; i < c.Nodes.size(); ++i) {
    std::string id = "n" + std::to_string(i);
    Agnode_t* v = agnode(g.get(), id.data(), 1);
    TAttributes::Set(v, width, Inches(c.Nodes[i].Width));
    TAttributes::Set(v, height, Inches(c.Nodes[i].Height));
    nodes.push_back(v);
  }
  const std::vector<int> lengths = StaggeredLengths(c, fan);
  for (std::size_t e = 0; e < c.Edges.size(); ++e) {
    const auto [p, ch] = c.Edges[e];
    Agedge_t* edge =
        agedge(g.get(), nodes[static_cast<std::size_t>(p)], nodes[static_cast<std::size_t>(ch)], nullptr, 1);
    if (lengths[e] != 1) TAttributes::Set(edge, minlen, std::to_string(lengths[e]));
  }
  if (gvLayout(gvc.get(), g.get(), "dot") != 0) return placement;

  // Centres in points with y growing upwards; corners in pixels with y growing downwards.
  const double top = GD_bb(g.get()).UR.y;
  int minX = 0, minY = 0;
  placement.Positions.resize(c.Nodes.size());
  for (std::size_t i = 0; i < c.Nodes.size(); ++i) {
    const pointf centre = ND_coord(nodes[i]);
    const int x = static_cast<int>(std::lround(centre.x - c.Nodes[i].Width / 2.0));
    const int y = static_cast<int>(std::lround(top - centre.y - c.Nodes[i].Height / 2.0));
    placement.Positions[i] = {x, y};
    minX = i == 0 ? x : std::min(minX, x);
    minY = i == 0 ? y : std::min(minY, y);
  }
  for (std::size_t i = 0; i < c.Nodes.size(); ++i) {
    TPoint& p = placement.Positions[i];
    p = {p.X - minX, p.Y - minY};
    placement.Width = std::max(placement.Width, p.X + c.Nodes[i].Width);
    placement.Height = std::max(placement.Height, p.Y + c.Nodes[i].Height);
  }
  gvFreeLayout(gvc.get(), g.get());
  placement.Ok = true;
  return placement;
}

}  // namespace tavix
