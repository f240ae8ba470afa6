// The simpler layering for components too large for dot.
#include <algorithm>
#include <numeric>

#include "arrange/ComponentLayout.h"

namespace tavix {

namespace {

using TAdjacency = std::vector<std::vector<int>>;

// Edges of a depth-first search that point back to a node still being visited close a
// cycle; they are turned round, so what remains has no cycle. Iterative: a long chain
// must not exhaust the stack.
TAdjacency AcyclicChildren(const TComponent& c) {
  const std::size_t n = c.Nodes.size();
  TAdjacency children(n);
  for (const auto& [p, ch] : c.Edges) children[static_cast<std::size_t>(p)].push_back(ch);
  enum : char { kNew, kOpen, kDone };
  std::vector<char> state(n, kNew);
  TAdjacency acyclic(n);
  std::vector<std::pair<int, std::size_t>> stack;
  for (std::size_t root = 0; root < n; ++root) {
    if (state[root] != kNew) continue;
    stack.push_back({static_cast<int>(root), 0});
    state[root] = kOpen;
    while (!stack.empty()) {
      auto& [v, next] = stack.back();
      const auto& out = children[static_cast<std::size_t>(v)];
      if (next == out.size()) {
        state[static_cast<std::size_t>(v)] = kDone;
        stack.pop_back();
        continue;
      }
      const int w = out[next++];
      const int from = v;
      if (state[static_cast<std::size_t>(w)] == kOpen) {
        acyclic[static_cast<std::size_t>(w)].push_back(from);  // turned round
        continue;
      }
      acyclic[static_cast<std::size_t>(from)].push_back(w);
      if (state[static_cast<std::size_t>(w)] == kNew) {
        state[static_cast<std::size_t>(w)] = kOpen;
        stack.push_back({w, 0});
      }
    }
  }
  return acyclic;
}

// Longest path from the sources; then each source moves down to just above its highest
// child, so a table referenced only from deep in the graph does not hang at the top.
std::vector<int> Ranks(const TAdjacency& children, std::vector<int>& topological) {
  const std::size_t n = children.size();
  std::vector<int> indegree(n, 0);
  for (const auto& out : children)
    for (const int w : out) ++indegree[static_cast<std::size_t>(w)];
  topological.clear();
  for (std::size_t v = 0; v < n; ++v)
    if (indegree[v] == 0) topological.push_back(static_cast<int>(v));
  for (std::size_t i = 0; i < topological.size(); ++i)
    for (const int w : children[static_cast<std::size_t>(topological[i])])
      if (--indegree[static_cast<std::size_t>(w)] == 0) topological.push_back(w);
  std::vector<int> rank(n, 0);
  std::vector<bool> hasParent(n, false);
  for (const int v : topological)
    for (const int w : children[static_cast<std::size_t>(v)]) {
      rank[static_cast<std::size_t>(w)] =
          std::max(rank[static_cast<std::size_t>(w)], rank[static_cast<std::size_t>(v)] + 1);
      hasParent[static_cast<std::size_t>(w)] = true;
    }
  for (auto it = topological.rbegin(); it != topological.rend(); ++it) {
    const auto v = static_cast<std::size_t>(*it);
    if (hasParent[v] || children[v].empty()) continue;
    int highest = rank[static_cast<std::size_t>(children[v].front())];
    for (const int w : children[v]) highest = std::min(highest, rank[static_cast<std::size_t>(w)]);
    rank[v] = highest - 1;
  }
  return rank;
}

}  // namespace

TComponentPlacement LayeredLayout(const TComponent& c, const TLayoutSpacing& spacing, int wrapWidth,
                                  int maxHeight) {
  const std::size_t n = c.Nodes.size();
  TComponentPlacement placement;
  placement.Positions.resize(n);
  const TAdjacency children = AcyclicChildren(c);
  std::vector<int> topological;
  const std::vector<int> rank = Ranks(children, topological);
  TAdjacency parents(n);
  for (std::size_t v = 0; v < n; ++v)
    for (const int w : children[v]) parents[static_cast<std::size_t>(w)].push_back(static_cast<int>(v));

  // First order: depth-first preorder from the sources, so children follow their parent.
  std::vector<int> preorder(n, -1);
  int counter = 0;
  std::vector<int> stack;
  for (const int root : topological) {
    if (!parents[static_cast<std::size_t>(root)].empty() || preorder[static_cast<std::size_t>(root)] >= 0)
      continue;
    stack.push_back(root);
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      if (preorder[static_cast<std::size_t>(v)] >= 0) continue;
      preorder[static_cast<std::size_t>(v)] = counter++;
      const auto& out = children[static_cast<std::size_t>(v)];
      for (auto it = out.rbegin(); it != out.rend(); ++it)
        if (preorder[static_cast<std::size_t>(*it)] < 0) stack.push_back(*it);
    }
  }
  const int rankCount = n ? *std::max_element(rank.begin(), rank.end()) + 1 : 0;
  std::vector<std::vector<int>> ranks(static_cast<std::size_t>(rankCount));
  for (std::size_t v = 0; v < n; ++v) ranks[static_cast<std::size_t>(rank[v])].push_back(static_cast<int>(v));
  std::vector<double> position(n, 0.0);  // place within its rank, 0 to 1
  auto setPositions = [&](const std::vector<int>& r) {
    for (std::size_t i = 0; i < r.size(); ++i)
      position[static_cast<std::size_t>(r[i])] = (i + 0.5) / static_cast<double>(r.size());
  };
  for (auto& r : ranks) {
    std::sort(r.begin(), r.end(), [&](int a, int b) {
      return preorder[static_cast<std::size_t>(a)] < preorder[static_cast<std::size_t>(b)];
    });
    setPositions(r);
  }
  // Two sweeps down: each node takes the mean place of its parents.
  for (int sweep = 0; sweep < 2; ++sweep) {
    for (std::size_t ri = 1; ri < ranks.size(); ++ri) {
      auto& r = ranks[ri];
      std::vector<double> key(r.size());
      for (std::size_t i = 0; i < r.size(); ++i) {
        const auto& ps = parents[static_cast<std::size_t>(r[i])];
        double sum = 0;
        for (const int p : ps) sum += position[static_cast<std::size_t>(p)];
        key[i] = ps.empty() ? position[static_cast<std::size_t>(r[i])] : sum / static_cast<double>(ps.size());
      }
      std::vector<std::size_t> order(r.size());
      std::iota(order.begin(), order.end(), 0);
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
      std::vector<int> sorted;
      sorted.reserve(r.size());
      for (const std::size_t i : order) sorted.push_back(r[i]);
      r = std::move(sorted);
      setPositions(r);
    }
  }

  // Rows: each rank wrapped at the wrap width, every row centred in it.
  int widest = 0;
  for (const auto& node : c.Nodes) widest = std::max(widest, node.Width);
  const int width = std::max(wrapWidth, widest);
  struct TRow {
    std::vector<int> nodes;
    int width = 0;
    int height = 0;
  };
  std::vector<TRow> rows;
  for (const auto& r : ranks) {
    rows.emplace_back();
    for (const int v : r) {
      const auto& node = c.Nodes[static_cast<std::size_t>(v)];
      if (!rows.back().nodes.empty() && rows.back().width + spacing.NodeGap + node.Width > width)
        rows.emplace_back();
      TRow& row = rows.back();
      row.width += (row.nodes.empty() ? 0 : spacing.NodeGap) + node.Width;
      row.height = std::max(row.height, node.Height);
      row.nodes.push_back(v);
    }
  }
  // Rows top to bottom; a column taller than `maxHeight` continues in a new column to its
  // right (only there does a parent end up beside rather than above its child).
  int x0 = 0;
  int y = 0;
  for (const TRow& row : rows) {
    if (y > 0 && y + row.height > maxHeight) {
      x0 += width + spacing.ComponentGap;
      y = 0;
    }
    int x = x0 + (width - row.width) / 2;
    for (const int v : row.nodes) {
      placement.Positions[static_cast<std::size_t>(v)] = {x, y};
      x += c.Nodes[static_cast<std::size_t>(v)].Width + spacing.NodeGap;
    }
    placement.Height = std::max(placement.Height, y + row.height);
    y += row.height + spacing.RankGap;
  }
  placement.Width = x0 + width;
  placement.Ok = true;
  return placement;
}

}  // namespace tavix
