/*
 * Lays out the entities of a diagram, either all of them or the selected group, and then routes
 * relations again. Both ways measure the boxes with Prepare, compute positions with Fit, and move
 * boxes only once the result is known to fit. The order matters: the planner indexes the boxes
 * where they finally stand, and Grow comes last because it also measures the name labels. Index i
 * means the same entity in the work's entities, the graph's Nodes and the layout's Positions.
 */
#include "arrange/Arrange.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "arrange/BoxIndex.h"
#include "arrange/RouteChoice.h"
#include "platform/MessageService.h"
#include "platform/Rounding.h"

namespace tavix {

namespace {

// Kept free on every side, so the room for a layout is the limit less 40.
constexpr int kMargin = 20;

// The extent limit in the surface's current pixels: files hold positions at 100%.
int CurrentLimit(const TDrawingSurface& s, int extent) {
  const int size = s.Font().Size;
  const int current = s.ZoomedFontSize();
  // Without two usable font sizes there is no ratio to scale by.
  if (size <= 0 || current <= 0) return extent;
  // Font size 10 shown at 5 turns an extent of 32000 into 16000. The product is formed in 64 bits
  // so that it cannot overflow.
  return static_cast<int>(static_cast<long long>(extent) * current / size);
}

// The flag tells that a level below 1.0 was needed; wider packing at full spacing leaves it false.
struct TFitted {
  TGraphLayout layout;
  bool reduced = false;
};

// Tries the full spacing first, then less and less of it; at each step a result too tall
// for the limit is packed again as wide as the limit allows.
std::optional<TFitted> Fit(const TLayoutGraph& graph, const TLayoutSpacing& base, int minRankGap,
                           TLayoutTarget target, int width, int height) {
  target.MaxWidth = width;
  target.MaxHeight = height;
  for (const double level : {1.0, 0.6, 0.35, 0.2}) {
    TLayoutSpacing s;
    // With gaps of 24, 44 and 40 and a minRankGap of 21, level 0.35 gives 8, 21 and 14: the rank
    // gap would be 15 but stops at its floor.
    s.NodeGap = std::max(4, RoundHalfEven(base.NodeGap * level));
    s.RankGap = std::max(minRankGap, RoundHalfEven(base.RankGap * level));
    s.ComponentGap = std::max(8, RoundHalfEven(base.ComponentGap * level));
    TFitted fitted{LayoutGraph(graph, s, target), level < 1.0};
    auto fits = [&] { return fitted.layout.Width <= width && fitted.layout.Height <= height; };
    if (fits()) return fitted;
    // Wider rows can only cure excess height, and only while width is left over. A result that is
    // too wide goes straight on to the next level.
    if (fitted.layout.Height > height && fitted.layout.Width < width) {
      TLayoutTarget wide = target;
      wide.Aspect = 1e6;  // rows as wide as the limit
      fitted.layout = LayoutGraph(graph, s, wide);
      if (fits()) return fitted;
    }
  }
  return std::nullopt;
}

struct TWork {
  std::vector<TEntity*> entities;  // the ones being arranged, in list order
  // Doubles as the membership test: an entity without an entry here stays where it is.
  std::unordered_map<const TEntity*, int> node;
  TLayoutGraph graph;
  TLayoutSpacing spacing;
  int minRankGap = 0;
};

TWork Prepare(TDrawingSurface& surface, bool selectionOnly) {
  TWork w;
  for (const auto& entry : surface.Entities) {
    // Done for unselected entities too, since their bounds become the obstacles of a partial
    // arrangement.
    surface.LayoutEntity(*entry.Object);  // the size in the current display mode and zoom
    if (!selectionOnly || entry.Object->Selected()) w.entities.push_back(entry.Object);
  }
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    w.node[w.entities[i]] = static_cast<int>(i);
    w.graph.Nodes.push_back({w.entities[i]->Width(), w.entities[i]->Height()});
  }
  // A starting height, so that the rank gap has a sensible floor even when there are no relations.
  int labelHeight = RoundHalfEven(13 * surface.Zoom);
  for (const auto& entry : surface.Relations) {
    TRelation& r = *entry.Object;
    r.NameLabel().AdjustSize();
    labelHeight = std::max(labelHeight, r.NameLabel().Height());
    const auto p = w.node.find(r.Parent);
    const auto c = w.node.find(r.Child);
    // A relation with one end outside the group does not shape the layout, though ArrangeSelection
    // still routes it again.
    if (p != w.node.end() && c != w.node.end())
      w.graph.Edges.push_back({p->second, c->second, r.NameLabel().Width()});
  }
  const double z = surface.Zoom;
  // The band between ranks holds two labels one above the other; it never gets too low
  // for one label and the line under it.
  w.minRankGap = labelHeight + 8;
  // At zoom 1, labels 13 high leave the rank gap at 44, while labels 20 high raise it to 2 * 20 +
  // 12 = 52.
  w.spacing = {RoundHalfEven(24 * z), std::max(RoundHalfEven(44 * z), 2 * labelHeight + 12),
               RoundHalfEven(40 * z)};
  return w;
}

// Enlarges the surface to hold its contents and never shrinks it. With a limit of 32000, a surface
// 1000 wide whose last box ends at 1500 becomes 1520 wide; one already beyond the limit keeps its
// size.
void Grow(TDrawingSurface& surface, int limit) {
  int right = surface.Width();
  int bottom = surface.Height();
  auto take = [&](const TGraphicControl& c) {
    right = std::max(right, c.Left() + c.Width() + kMargin);
    bottom = std::max(bottom, c.Top() + c.Height() + kMargin);
  };
  for (const auto& e : surface.Entities) take(*e.Object);
  for (const auto& r : surface.Relations) take(r.Object->NameLabel());
  for (const auto& l : surface.Labels) take(*l.Object);
  surface.SetSize(std::min(right, std::max(limit, surface.Width())),
                  std::min(bottom, std::max(limit, surface.Height())));
}

// Text labels left to right from (x, y), wrapping at `width`; returns the height taken.
int PlaceTextLabels(TDrawingSurface& surface, int x0, int y0, int width, int gap, bool apply) {
  int x = x0, y = y0, rowHeight = 0, bottom = y0;
  for (const auto& entry : surface.Labels) {
    TTextLabel& l = *entry.Object;
    // The first label of a row is placed even if it is wider than the row, so no row stays empty.
    if (x > x0 && x + l.Width() > x0 + width) {
      x = x0;
      y += rowHeight + gap;
      rowHeight = 0;
    }
    // With apply false the same walk only measures, so a trial and the real placing agree for the
    // same width.
    if (apply) l.SetBounds(x, y, l.Width(), l.Height());
    rowHeight = std::max(rowHeight, l.Height());
    bottom = std::max(bottom, y + l.Height());
    x += l.Width() + gap;
  }
  // The height includes one gap below the last row, which separates the labels from the boxes.
  return surface.Labels.Count() ? bottom - y0 + gap : 0;
}

void Count(TArrangeResult& result, const TFitted& fitted, std::size_t entities) {
  result.Arranged = true;
  result.SpacingReduced = fitted.reduced;
  result.Entities = static_cast<int>(entities);
  result.DotComponents = fitted.layout.DotComponents;
  result.LayeredComponents = fitted.layout.LayeredComponents;
  result.SingleComponents = fitted.layout.SingleComponents;
}

TArrangeResult ArrangeWhole(TDrawingSurface& surface, const TArrangeOptions& options) {
  TArrangeResult result;
  TWork w = Prepare(surface, false);
  const int limit = CurrentLimit(surface, options.Extent);
  const int width = limit - 2 * kMargin;
  const int gap = w.spacing.ComponentGap;
  // The full width gives the fewest rows; what height they need is taken from the room offered to
  // the boxes.
  const int labelsLeast = PlaceTextLabels(surface, kMargin, kMargin, width, gap, false);
  const auto fitted = Fit(w.graph, w.spacing, w.minRankGap, options.Target, width, width - labelsLeast);
  if (!fitted) {
    Messages().Error(kArrangeTooLargeText);
    return result;
  }
  int labels = PlaceTextLabels(surface, kMargin, kMargin, std::max(fitted->layout.Width, 1), gap, false);
  // Labels normally wrap at the width of the boxes. If that makes the whole too tall, they use the
  // full width, for which Fit has already reserved the height.
  const int labelWidth =
      labels > labelsLeast && labels + fitted->layout.Height > width ? width : fitted->layout.Width;
  labels = PlaceTextLabels(surface, kMargin, kMargin, std::max(labelWidth, 1), gap, true);
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    TEntity& e = *w.entities[i];
    const TPoint p = fitted->layout.Positions[i];
    e.SetBounds(kMargin + p.X, kMargin + labels + p.Y, e.Width(), e.Height());
  }
  TRoutePlanner planner(surface);
  planner.IndexBoxes();
  for (const auto& entry : surface.Relations) planner.Route(*entry.Object);
  Grow(surface, limit);
  Count(result, *fitted, w.entities.size());
  result.LabelsNotClear = planner.LabelsNotClear;
  if (result.SpacingReduced) Messages().Information(kArrangeReducedText);
  return result;
}

// A free place for a `width` by `height` group, as near its old corner as may be: first
// the old corner, then corners next to the nearest things in the way, then below or right
// of everything.
std::optional<TPoint> FreePlace(const TBoxIndex& obstacles, TPoint old, int width, int height, int gap,
                                int limit) {
  auto freeAt = [&](int x, int y) {
    if (x < kMargin || y < kMargin || x + width + kMargin > limit || y + height + kMargin > limit)
      return false;
    // The group is widened by the gap on all sides, so it keeps that distance from its neighbours.
    return !obstacles.AnyMeeting({x - gap, y - gap, x + width + gap, y + height + gap});
  };
  if (freeAt(old.X, old.Y)) return old;
  std::vector<std::pair<long long, int>> near;
  int right = kMargin, bottom = kMargin;
  for (std::size_t i = 0; i < obstacles.Count(); ++i) {
    const TRect& r = obstacles.Rect(static_cast<int>(i));
    const long long dx = (r.Left + r.Right) / 2 - old.X;
    const long long dy = (r.Top + r.Bottom) / 2 - old.Y;
    // Squared distances sort like real ones, and the index settles ties.
    near.push_back({dx * dx + dy * dy, static_cast<int>(i)});
    right = std::max(right, r.Right + gap);
    bottom = std::max(bottom, r.Bottom + gap);
  }
  // Bounds the work: 64 obstacles give at most 130 values each way, or 16900 corners to try.
  const std::size_t keep = std::min<std::size_t>(near.size(), 64);
  std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(keep), near.end());
  std::vector<int> xs{old.X, kMargin}, ys{old.Y, kMargin};
  for (std::size_t i = 0; i < keep; ++i) {
    const TRect& r = obstacles.Rect(near[i].second);
    // For an obstacle from 100 to 200, a gap of 40 and a group 50 wide, this offers 240 to the
    // right and 10 to the left; freeAt then refuses 10 for lying inside the margin.
    xs.push_back(r.Right + gap);
    xs.push_back(r.Left - gap - width);
    ys.push_back(r.Bottom + gap);
    ys.push_back(r.Top - gap - height);
  }
  std::vector<std::tuple<long long, int, int>> corners;
  for (const int x : xs)
    for (const int y : ys) {
      const long long dx = x - old.X, dy = y - old.Y;
      // Among equally near corners the higher one wins, then the one further left.
      corners.push_back({dx * dx + dy * dy, y, x});
    }
  std::sort(corners.begin(), corners.end());
  for (const auto& [d, y, x] : corners)
    if (freeAt(x, y)) return TPoint{x, y};
  // These two use the extent of all obstacles, not just the nearest 64.
  if (freeAt(kMargin, bottom)) return TPoint{kMargin, bottom};
  if (freeAt(right, kMargin)) return TPoint{right, kMargin};
  return std::nullopt;
}

TArrangeResult ArrangeSelection(TDrawingSurface& surface, const TArrangeOptions& options) {
  TArrangeResult result;
  TWork w = Prepare(surface, true);
  const int limit = CurrentLimit(surface, options.Extent);
  const int width = limit - 2 * kMargin;
  const auto fitted = Fit(w.graph, w.spacing, w.minRankGap, options.Target, width, width);
  if (!fitted) {
    Messages().Error(kArrangeTooLargeText);
    return result;
  }
  // What stays: the other boxes, the text labels and the name labels of relations that
  // are not routed again.
  TBoxIndex obstacles;
  // Starts beyond any real position, so the first selected box replaces it. Boxes at (100, 300)
  // and (250, 80) give the corner (100, 80).
  TPoint old{1 << 30, 1 << 30};
  for (const auto& entry : surface.Entities) {
    const TEntity& e = *entry.Object;
    if (w.node.count(&e)) {
      old = {std::min(old.X, e.Left()), std::min(old.Y, e.Top())};
      continue;
    }
    obstacles.Add(e.BoundsRect());
  }
  for (const auto& entry : surface.Labels) obstacles.Add(entry.Object->BoundsRect());
  std::vector<TRelation*> moving;
  std::vector<TRect> fixedLabels;
  for (const auto& entry : surface.Relations) {
    TRelation& r = *entry.Object;
    // One moved end is enough to need a new route.
    if (w.node.count(r.Parent) || w.node.count(r.Child)) {
      moving.push_back(&r);
    } else {
      fixedLabels.push_back(r.NameLabel().BoundsRect());
      obstacles.Add(fixedLabels.back());
    }
  }
  const int gap = w.spacing.ComponentGap;
  // The old corner is pulled inside the margin first, since freeAt would refuse it otherwise: (5,
  // 5) is tried as (20, 20).
  const auto at = FreePlace(obstacles, {std::max(old.X, kMargin), std::max(old.Y, kMargin)},
                            fitted->layout.Width, fitted->layout.Height, gap, limit);
  // A layout within the limit can still find no room among the obstacles; no box has moved yet.
  if (!at) {
    Messages().Error(kArrangeTooLargeText);
    return result;
  }
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    TEntity& e = *w.entities[i];
    const TPoint p = fitted->layout.Positions[i];
    e.SetBounds(at->X + p.X, at->Y + p.Y, e.Width(), e.Height());
  }
  TRoutePlanner planner(surface);
  planner.IndexBoxes();
  // Labels that stay must be known to the planner before the first route is chosen.
  for (const TRect& r : fixedLabels) planner.AddFixedLabel(r);
  for (TRelation* r : moving) planner.Route(*r);
  Grow(surface, limit);
  Count(result, *fitted, w.entities.size());
  result.LabelsNotClear = planner.LabelsNotClear;
  if (result.SpacingReduced) Messages().Information(kArrangeReducedText);
  return result;
}

}  // namespace

TArrangeResult ArrangeDiagram(TDrawingSurface& surface, const TArrangeOptions& options) {
  // An empty diagram returns with Arranged false and shows no message.
  if (surface.Entities.Count() == 0) return {};
  const bool anySelected = std::any_of(surface.Entities.begin(), surface.Entities.end(),
                                       [](const auto& entry) { return entry.Object->Selected(); });
  // Lives until the return, so a single batch spans the moves, the routing and the growth.
  const TChangeNotices::TBatch batch(surface.Notices);
  // Asking for the selection with nothing selected arranges the whole diagram.
  return options.SelectionOnly && anySelected ? ArrangeSelection(surface, options)
                                              : ArrangeWhole(surface, options);
}

}  // namespace tavix
