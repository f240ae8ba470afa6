#include "arrange/RouteChoice.h"

#include <algorithm>
#include <tuple>

#include "platform/Rounding.h"

namespace tavix {

namespace {

// A frame in which the gap between the two boxes runs along v and the boxes sit side by
// side along u: (x, y) for routes that run down, (y, x) for routes that run across.
struct TFrame {
  bool across;  // routes of kinds 3 and 4
  TRect To(const TRect& r) const { return across ? TRect{r.Top, r.Left, r.Bottom, r.Right} : r; }
  TRect From(const TRect& r) const { return To(r); }  // the swap is its own inverse
};

struct TSpan {
  int low, high;  // inclusive
};

}  // namespace

struct TRoutePlanner::TChoice {
  int au = 0, ad = 0, m = 0;  // attachment on the first box, on the second, middle piece
  TRect label;                // client coordinates
  bool found = false;
};

TRoutePlanner::TRoutePlanner(TDrawingSurface& surface) : surface_(surface) {}

void TRoutePlanner::IndexBoxes() {
  for (const auto& entry : surface_.Entities) item_of_[entry.Object] = boxes_.Add(entry.Object->BoundsRect());
  for (const auto& entry : surface_.Labels) boxes_.Add(entry.Object->BoundsRect());
}

bool TRoutePlanner::Choose(TRelation& r, int kind, TChoice& best) const {
  const TFrame frame{kind == 3 || kind == 4};
  // First box: the upper (or left) one; the line's middle piece runs in the gap below it.
  const bool parentFirst = kind == 1 || kind == 3;
  const TEntity* first = parentFirst ? r.Parent : r.Child;
  const TEntity* second = parentFirst ? r.Child : r.Parent;
  const TRect a = frame.To(first->BoundsRect());
  const TRect b = frame.To(second->BoundsRect());
  const int skipA = item_of_.at(first);
  const int skipB = item_of_.at(second);
  const int lw = r.NameLabel().Width();
  const int lh = r.NameLabel().Height();
  // The label along v starts `v0` before the middle piece and is `vl` long; along u it is
  // centred on the middle of the two attachments, `ul` long. (The model's rule: above a
  // horizontal middle piece, centred on a vertical one.)
  const int v0 = frame.across ? lw / 2 : lh;
  const int vl = frame.across ? lw : lh;
  const int u0 = frame.across ? lh / 2 : lw / 2;
  const int ul = frame.across ? lh : lw;
  const TSpan gap{a.Bottom + 2, b.Top - 2};
  if (gap.low > gap.high) return false;

  // Where the line may touch each box (the model pulls it 2 pixels inside the edges).
  const TSpan ra{a.Left + 2, a.Right - 2};
  const TSpan rb{b.Left + 2, b.Right - 2};
  auto clamp = [](int v, TSpan s) { return std::clamp(v, s.low, std::max(s.low, s.high)); };
  const int ca = (a.Left + a.Right) / 2;
  const int cb = (b.Left + b.Right) / 2;
  std::vector<std::pair<int, int>> attachments;
  const TSpan shared{std::max(ra.low, rb.low), std::min(ra.high, rb.high)};
  if (shared.low <= shared.high) {
    const int straight = clamp(cb, shared);
    attachments.push_back({straight, straight});
  }
  attachments.push_back({ca, cb});
  attachments.push_back({clamp(cb, ra), clamp(ca, rb)});

  struct TCandidate {
    int au, ad, m, preference;
    TRect label;
  };
  std::vector<TCandidate> candidates;
  int preference = 0;
  for (const auto& [au, ad] : attachments) {
    if (std::count_if(candidates.begin(), candidates.end(),
                      [&, au = au, ad = ad](const TCandidate& c) { return c.au == au && c.ad == ad; }))
      continue;
    const int u = (au + ad) / 2 - u0;
    // Middle positions at which the label would meet a box: open spans, gathered and
    // merged, leave the free spans between them.
    const TRect slab = frame.From({u, gap.low - v0, u + ul, gap.high - v0 + vl});
    std::vector<TSpan> blocked;
    boxes_.ForEachMeeting(slab, [&](int item) {
      const TRect o = frame.To(boxes_.Rect(item));
      blocked.push_back({o.Top - vl + v0 + 1, o.Bottom + v0 - 1});
      return true;
    });
    std::sort(blocked.begin(), blocked.end(), [](TSpan x, TSpan y) { return x.low < y.low; });
    std::vector<TSpan> free;
    int from = gap.low;
    for (const TSpan s : blocked) {
      if (s.low > from) free.push_back({from, std::min(s.low - 1, gap.high)});
      from = std::max(from, s.high + 1);
      if (from > gap.high) break;
    }
    if (from <= gap.high) free.push_back({from, gap.high});
    // Nearest the second box first; in each free span its middle, then slots a label
    // apart from its far end, so labels of relations that share the gap can stack.
    std::reverse(free.begin(), free.end());
    int spans = 0;
    for (const TSpan s : free) {
      if (s.low > s.high || ++spans > 8) continue;
      std::vector<int> ms{(s.low + s.high) / 2};
      for (int m = s.high; m >= s.low && ms.size() < 5; m -= vl + 2) ms.push_back(m);
      for (const int m : ms)
        candidates.push_back({au, ad, m, preference++, frame.From({u, m - v0, u + ul, m - v0 + vl})});
    }
  }
  if (candidates.empty()) return false;

  // The fewest labels met, then the fewest lines in the way, then the fewest boxes
  // crossed, then the earliest preference: the candidates come in order of preference, so
  // each is only counted as far as it could still win, and a perfect one ends the search.
  auto crossings = [&](const TCandidate& c, int limit) {
    const TRect pieces[] = {
        frame.From({c.au, a.Bottom, c.au + 1, c.m}),
        frame.From({std::min(c.au, c.ad), c.m, std::max(c.au, c.ad) + 1, c.m + 1}),
        frame.From({c.ad, c.m, c.ad + 1, b.Top}),
    };
    int n = 0;
    for (const TRect& p : pieces)
      if ((n += boxes_.CountMeeting(p, skipA, skipB, limit - n)) >= limit) break;
    return n;
  };
  auto linesInTheWay = [&](const TCandidate& c) {
    int n = pieces_.CountMeeting(c.label);
    // Along the middle piece, a pixel either side: a parallel line that close reads as one.
    const TRect middle = frame.From({std::min(c.au, c.ad), c.m - 1, std::max(c.au, c.ad) + 1, c.m + 2});
    pieces_.ForEachMeeting(middle, [&](int item) {
      if (piece_middle_[static_cast<std::size_t>(item)] &&
          piece_parent_[static_cast<std::size_t>(item)] != r.Parent)
        ++n;
      return true;
    });
    return n;
  };
  constexpr int kMany = 1 << 30;
  std::tuple<int, int, int> bestKey{kMany, kMany, kMany};
  const TCandidate* chosen = nullptr;
  for (const TCandidate& c : candidates) {
    const int labels = labels_.CountMeeting(c.label, -1, -1, std::get<0>(bestKey) + 1);
    if (labels > std::get<0>(bestKey)) continue;
    const int lines = linesInTheWay(c);
    if (std::tuple{labels, lines} > std::tuple{std::get<0>(bestKey), std::get<1>(bestKey)}) continue;
    const bool tie = std::tuple{labels, lines} == std::tuple{std::get<0>(bestKey), std::get<1>(bestKey)};
    // On a tie of the first two, only fewer crossings win (the earlier preference holds).
    const int crossed = crossings(c, tie ? std::get<2>(bestKey) : kMany);
    if (tie && crossed >= std::get<2>(bestKey)) continue;
    bestKey = {labels, lines, crossed};
    chosen = &c;
    if (bestKey == std::tuple{0, 0, 0}) break;
  }
  best = {chosen->au, chosen->ad, chosen->m, chosen->label, true};
  return true;
}

void TRoutePlanner::Route(TRelation& r) {
  const TRect p = r.Parent->BoundsRect();
  const TRect c = r.Child->BoundsRect();
  int kind = 5;
  if (p.Bottom < c.Top)
    kind = 1;
  else if (c.Bottom < p.Top)
    kind = 2;
  else if (p.Right < c.Left)
    kind = 3;
  else if (c.Right < p.Left)
    kind = 4;
  auto centre = [](const TRect& rect) {
    return TSmallPoint{ClampInt16((rect.Left + rect.Right) / 2), ClampInt16((rect.Top + rect.Bottom) / 2)};
  };
  // The coordinate a route does not use is kept for when it turns the other way.
  r.RoutePoint1 = centre(p);
  r.RoutePoint3 = centre(c);
  r.RoutePoint2 = {ClampInt16((r.RoutePoint1.X + r.RoutePoint3.X) / 2),
                   ClampInt16((r.RoutePoint1.Y + r.RoutePoint3.Y) / 2)};
  r.NameLabel().AdjustSize();
  TChoice choice;
  if (kind != 5 && r.Parent != r.Child && Choose(r, kind, choice)) {
    const bool parentFirst = kind == 1 || kind == 3;
    const int onParent = parentFirst ? choice.au : choice.ad;
    const int onChild = parentFirst ? choice.ad : choice.au;
    if (kind == 1 || kind == 2) {
      r.RoutePoint1.X = ClampInt16(onParent);
      r.RoutePoint3.X = ClampInt16(onChild);
      r.RoutePoint2.Y = ClampInt16(choice.m);
    } else {
      r.RoutePoint1.Y = ClampInt16(onParent);
      r.RoutePoint3.Y = ClampInt16(onChild);
      r.RoutePoint2.X = ClampInt16(choice.m);
    }
  }
  r.SetDetached(false);
  const TRect placed = r.NameLabel().BoundsRect();
  if (boxes_.AnyMeeting(placed)) ++LabelsNotClear;
  labels_.Add(placed);
  for (const auto& segment : r.Segments()) {
    // The line runs through the middle of its 9-pixel strip.
    const TRect s = segment->BoundsRect();
    const TRect line = segment->Vertical ? TRect{s.Left + 4, s.Top, s.Left + 5, s.Bottom}
                                         : TRect{s.Left, s.Top + 4, s.Right, s.Top + 5};
    pieces_.Add(line);
    piece_parent_.push_back(r.Parent);
    piece_middle_.push_back(segment.get() == &r.MiddleSegment());
  }
}

}  // namespace tavix
