/*
 * Turns a graph into node corners in three stages: split it into connected components, lay each
 * one out on its own, then pack the resulting boxes into rows. Nodes are renumbered from 0 inside
 * each component, and the order of the lists from ConnectedComponents is the only link back to
 * graph numbers, so it must not change between the stages. Packing is run many times as a dry
 * measurement and once more to record corners, which are finally added to each component's own
 * positions.
 */
#include "arrange/GraphLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "arrange/ComponentLayout.h"

namespace tavix {

// Union-find over the edges. The lower root always wins a merge, so a component's root is its
// lowest node.
std::vector<std::vector<int>> ConnectedComponents(const TLayoutGraph& graph) {
  const std::size_t n = graph.Nodes.size();
  std::vector<int> up(n);
  std::iota(up.begin(), up.end(), 0);
  auto find = [&](int v) {
    while (up[static_cast<std::size_t>(v)] != v) {
      // Halves the path while climbing, which keeps later searches short.
      up[static_cast<std::size_t>(v)] = up[static_cast<std::size_t>(up[static_cast<std::size_t>(v)])];
      v = up[static_cast<std::size_t>(v)];
    }
    return v;
  };
  for (const auto& e : graph.Edges) {
    const int a = find(e.Parent);
    const int b = find(e.Child);
    if (a != b) up[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
  }
  std::vector<std::vector<int>> components;
  std::vector<int> number(n, -1);
  // Going up through the nodes meets each root before its other members, which gives both the
  // ascending lists and the order of the components.
  for (std::size_t v = 0; v < n; ++v) {
    const auto root = static_cast<std::size_t>(find(static_cast<int>(v)));
    if (number[root] < 0) {
      number[root] = static_cast<int>(components.size());
      components.emplace_back();
    }
    components[static_cast<std::size_t>(number[root])].push_back(static_cast<int>(v));
  }
  return components;
}

namespace {

// Width of a roughly `aspect`-shaped area that holds boxes of this total area.
int ShapedWidth(double area, double aspect) { return static_cast<int>(std::ceil(std::sqrt(area * aspect))); }

// Charges each box one gap in each direction; the sum is in double because large graphs could
// overflow an int.
double SpacedArea(const std::vector<TLayoutGraph::TNode>& nodes, const TLayoutSpacing& s) {
  double area = 0;
  for (const auto& node : nodes)
    area += static_cast<double>(node.Width + s.NodeGap) * static_cast<double>(node.Height + s.RankGap);
  return area;
}

struct TPlacedComponent {
  TComponentPlacement placement;
  TLayoutEngine engine = TLayoutEngine::Single;
  int pad = 0;  // room left and right for name labels that hang past the outer boxes
};

// Tries dot at two fan settings and falls back to the layering, whose result is taken without a
// further check of its size.
TPlacedComponent LayOut(const TComponent& c, const TLayoutSpacing& spacing, const TLayoutTarget& target) {
  TPlacedComponent out;
  if (c.Nodes.size() == 1) {
    out.placement = {{{0, 0}}, c.Nodes[0].Width, c.Nodes[0].Height, true};
    return out;
  }
  // Four boxes of 100 by 56 with gaps 24 and 44 take 4 * 124 * 100 = 49600; at aspect 0.8 the wrap
  // width is 200.
  const int wrap = std::min(target.MaxWidth, ShapedWidth(SpacedArea(c.Nodes, spacing), target.Aspect));
  // Dot's result gives way to the wrapped layering when it is much wider than a
  // page-shaped area of the same boxes and flatter than 5 to 2.
  auto fits = [&](const TComponentPlacement& p) {
    // With wrap 500 anything up to 1200 wide passes; a width of 3000 needs a height of at least
    // 1200.
    const bool shaped = p.Width <= std::max(2 * wrap, 1200) || 2 * p.Width <= 5 * p.Height;
    return p.Ok && shaped && p.Width <= target.MaxWidth && p.Height <= target.MaxHeight;
  };
  if (static_cast<int>(c.Nodes.size()) <= target.DotNodeLimit) {
    // The smaller fan staggers the leaves of more nodes, so it can narrow a result that was too
    // wide at 8.
    for (const int fan : {8, 3}) {
      out.placement = DotLayout(c, spacing, fan);
      if (fits(out.placement)) {
        out.engine = TLayoutEngine::Dot;
        return out;
      }
    }
  }
  out.placement = LayeredLayout(c, spacing, wrap, target.MaxHeight);
  out.engine = TLayoutEngine::Layered;
  return out;
}

}  // namespace

TGraphLayout LayoutGraph(const TLayoutGraph& graph, const TLayoutSpacing& spacing,
                         const TLayoutTarget& target) {
  TGraphLayout layout;
  layout.Positions.resize(graph.Nodes.size());
  const auto components = ConnectedComponents(graph);
  std::vector<int> componentOf(graph.Nodes.size()), local(graph.Nodes.size());
  for (std::size_t ci = 0; ci < components.size(); ++ci)
    for (std::size_t i = 0; i < components[ci].size(); ++i) {
      // Inverse of the component lists: graph node to component, and to its index there.
      componentOf[static_cast<std::size_t>(components[ci][i])] = static_cast<int>(ci);
      local[static_cast<std::size_t>(components[ci][i])] = static_cast<int>(i);
    }
  std::vector<TComponent> parts(components.size());
  std::vector<int> labelWidth(components.size(), 0);
  for (std::size_t ci = 0; ci < components.size(); ++ci)
    for (const int v : components[ci]) parts[ci].Nodes.push_back(graph.Nodes[static_cast<std::size_t>(v)]);
  for (const auto& e : graph.Edges) {
    const auto ci = static_cast<std::size_t>(componentOf[static_cast<std::size_t>(e.Parent)]);
    // Taken before edges from a node to itself are dropped, so their labels still get room.
    labelWidth[ci] = std::max(labelWidth[ci], e.LabelWidth);
    if (e.Parent != e.Child)
      parts[ci].Edges.push_back(
          {local[static_cast<std::size_t>(e.Parent)], local[static_cast<std::size_t>(e.Child)]});
  }

  std::vector<TPlacedComponent> placed(components.size());
  double area = 0;
  int widest = 0;
  for (std::size_t ci = 0; ci < components.size(); ++ci) {
    placed[ci] = LayOut(parts[ci], spacing, target);
    // Half the widest label on each side, rounded up: 41 gives 21.
    placed[ci].pad = (labelWidth[ci] + 1) / 2;
    switch (placed[ci].engine) {
      case TLayoutEngine::Single:
        ++layout.SingleComponents;
        break;
      case TLayoutEngine::Dot:
        ++layout.DotComponents;
        break;
      case TLayoutEngine::Layered:
        ++layout.LayeredComponents;
        break;
    }
    const int w = placed[ci].placement.Width + 2 * placed[ci].pad;
    widest = std::max(widest, w);
    area += static_cast<double>(w + spacing.ComponentGap) *
            static_cast<double>(placed[ci].placement.Height + spacing.ComponentGap);
  }

  // Rows of components, tallest first, each row filled left to right up to a width; of
  // the widths tried, the one whose result comes nearest the target's shape (among those
  // within the limits).
  std::vector<std::size_t> order(components.size());
  std::iota(order.begin(), order.end(), 0);
  // Equal sizes keep component order, so the result is repeatable. Tallest first also means no
  // later component can raise a row's height.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto& pa = placed[a].placement;
    const auto& pb = placed[b].placement;
    if (pa.Height != pb.Height) return pa.Height > pb.Height;
    return pa.Width + 2 * placed[a].pad > pb.Width + 2 * placed[b].pad;
  });
  std::vector<TPoint> corner(components.size());
  // A row is as tall as its first (tallest) component; later ones that fit under the last
  // one in its column, no wider than it, are stacked there instead of widening the row.
  auto pack = [&](int rowWidth, bool apply) {
    int x = 0, y = 0, rowHeight = 0, width = 0, height = 0;
    int columnX = 0, columnWidth = 0, columnBottom = 0;
    for (const std::size_t ci : order) {
      const TComponentPlacement& p = placed[ci].placement;
      const int w = p.Width + 2 * placed[ci].pad;
      TPoint at;
      // In a row 300 high with gap 40, a column ending at 100 takes another component of height
      // 100, since 100 + 40 + 100 is within 300.
      if (x > 0 && w <= columnWidth && columnBottom + spacing.ComponentGap + p.Height <= y + rowHeight) {
        at = {columnX, columnBottom + spacing.ComponentGap};
      } else {
        // The x > 0 test lets a component wider than the row stand at its start instead of leaving
        // an empty row.
        if (x > 0 && x + w > rowWidth) {
          x = 0;
          y += rowHeight + spacing.ComponentGap;
          rowHeight = 0;
        }
        at = {x, y};
        columnX = x;
        columnWidth = w;
        x += w + spacing.ComponentGap;
      }
      columnBottom = at.Y + p.Height;
      // The corner is that of the boxes, so it skips the left pad that w includes.
      if (apply) corner[ci] = {at.X + placed[ci].pad, at.Y};
      width = std::max(width, at.X + w);
      height = std::max(height, at.Y + p.Height);
      rowHeight = std::max(rowHeight, at.Y + p.Height - y);
    }
    return std::pair<int, int>{width, height};
  };
  // No width below the widest component is worth trying, even when that exceeds MaxWidth.
  const int shaped = std::max(widest, std::min(target.MaxWidth, ShapedWidth(area, target.Aspect)));
  const int top = std::max(widest, std::min(target.MaxWidth, 3 * shaped));
  int bestWidth = shaped;
  std::tuple<bool, double> bestKey{true, 1e300};
  for (int step = 0; step <= 32; ++step) {
    const double f = step / 32.0;
    // Widths grow by a constant factor: from 400 to 3200, the middle step tries 1131.
    const int tryWidth = static_cast<int>(widest * std::pow(static_cast<double>(top) / widest, f));
    const auto [w, h] = pack(tryWidth, false);
    if (w == 0 || h == 0) break;
    const bool outside = w > target.MaxWidth || h > target.MaxHeight;
    // The logarithm weighs both directions alike: twice too wide and twice too narrow both miss by
    // about 0.69.
    const double miss = std::abs(std::log(static_cast<double>(w) / h / target.Aspect));
    // False sorts before true, so a packing within the limits beats one outside; among those
    // outside, the lowest height wins.
    const std::tuple<bool, double> key{outside, outside ? static_cast<double>(h) : miss};
    // Strictly less, so on a tie the narrower width tried first stays.
    if (key < bestKey) {
      bestKey = key;
      bestWidth = tryWidth;
    }
  }
  // The trials stored no corners, so the chosen width is packed again to fill them before they are
  // read below.
  std::tie(layout.Width, layout.Height) = pack(bestWidth, true);
  for (std::size_t ci = 0; ci < components.size(); ++ci)
    for (std::size_t i = 0; i < components[ci].size(); ++i) {
      const TPoint& q = placed[ci].placement.Positions[i];
      layout.Positions[static_cast<std::size_t>(components[ci][i])] = {corner[ci].X + q.X,
                                                                       corner[ci].Y + q.Y};
    }
  return layout;
}

}  // namespace tavix
