// Finding controls by place: the host's grid must give what a walk over the stacking
// order gives, whatever is moved, restacked, hidden or removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "platform/GraphicControl.h"

namespace tavix {
namespace {

class ControlHost : public ::testing::Test {
 public:
  // The bounds are set before the parent, so the control joins the host at its final place.
  TGraphicControl* Add(int l, int t, int w, int h) {
    controls.push_back(std::make_unique<TGraphicControl>());
    TGraphicControl* c = controls.back().get();
    c->SetBounds(l, t, w, h);
    c->SetParent(&host);
    return c;
  }

  // What a walk over every control, front to back, finds.
  TGraphicControl* Walk(int x, int y) const {
    // The list runs from back to front, so the walk goes through it in reverse and the first hit
    // is the topmost control.
    const auto& list = host.Controls();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if ((*it)->Visible() && (*it)->BoundsRect().Contains(x, y)) return *it;
    return nullptr;
  }
  // Keeps the list's back-to-front order, which ControlsIn has to match as well. Controls with an
  // empty rectangle are left out.
  std::vector<TGraphicControl*> WalkIn(const TRect& area) const {
    std::vector<TGraphicControl*> out;
    for (TGraphicControl* c : host.Controls())
      if (c->Visible() && !c->BoundsRect().IsEmpty() && c->BoundsRect().Intersects(area)) out.push_back(c);
    return out;
  }

  // Declared before the controls, so it is destroyed after them and is still there when they go.
  TControlHost host;
  std::vector<std::unique_ptr<TGraphicControl>> controls;
};

TEST_F(ControlHost, TopmostVisibleControlUnderThePoint) {
  TGraphicControl* back = Add(100, 100, 80, 40);
  TGraphicControl* front = Add(150, 120, 80, 40);
  EXPECT_EQ(host.ControlAt(160, 130), front);
  EXPECT_EQ(host.ControlAt(110, 110), back);
  // The front control spans x from 150 up to, but not including, 150 + 80 = 230.
  EXPECT_EQ(host.ControlAt(230, 130), nullptr);  // right edge excluded
  back->BringToFront();
  EXPECT_EQ(host.ControlAt(160, 130), back);
  back->SendToBack();
  EXPECT_EQ(host.ControlAt(160, 130), front);
  front->Hide();
  EXPECT_EQ(host.ControlAt(160, 130), back);
}

TEST_F(ControlHost, MovedResizedAndRemovedControlsAreFoundWhereTheyAreNow) {
  TGraphicControl* c = Add(10, 10, 20, 20);
  c->SetBounds(1000, 700, 20, 20);  // another cell
  EXPECT_EQ(host.ControlAt(15, 15), nullptr);
  EXPECT_EQ(host.ControlAt(1005, 705), c);
  c->SetWidth(0);  // a strip of an overlap route: nothing to hit
  EXPECT_EQ(host.ControlAt(1000, 705), nullptr);
  EXPECT_TRUE(host.ControlsIn({0, 0, 2000, 2000}).empty());
  c->SetWidth(600);  // across three cells
  EXPECT_EQ(host.ControlAt(1590, 710), c);
  EXPECT_EQ(host.ControlsIn({0, 0, 2000, 2000}), (std::vector<TGraphicControl*>{c}));
  // The control leaves the host but stays alive in the fixture's vector.
  c->SetParent(nullptr);
  EXPECT_EQ(host.ControlAt(1590, 710), nullptr);
  TGraphicControl* gone = Add(-300, -300, 50, 50);  // left of and above the origin
  EXPECT_EQ(host.ControlAt(-280, -280), gone);
  // Destroys the control just added without detaching it first, so the host must have dropped it
  // by itself. The pointer gone is dead after this line.
  controls.pop_back();
  EXPECT_EQ(host.ControlAt(-280, -280), nullptr);
}

TEST_F(ControlHost, HugeControlsAndAreasStillWork) {
  TGraphicControl* huge = Add(-100000, -100000, 300000, 300000);
  TGraphicControl* small = Add(5, 5, 10, 10);
  EXPECT_EQ(host.ControlAt(7, 7), small);
  EXPECT_EQ(host.ControlAt(90000, 90000), huge);
  EXPECT_EQ(host.ControlsIn({-1000000, -1000000, 1000000, 1000000}),
            (std::vector<TGraphicControl*>{huge, small}));
  // Shrinking must clear every trace of the old extent, or the far point would still find this
  // control.
  huge->SetBounds(0, 0, 1, 1);
  EXPECT_EQ(host.ControlAt(90000, 90000), nullptr);
}

// Moves, restacks, hides and removes controls at random, with bounds from `place`, and
// compares the grid's answers with a walk after each step. `span` is the area the points
// and windows are taken from.
template <typename Place>
void ShuffleAndCompare(ControlHost& t, std::mt19937& random, Place place, int span) {
  std::uniform_int_distribution<int> pos(-200, span);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(t.controls.size()) - 1);
  for (int round = 0; round < 200; ++round) {
    TGraphicControl* c = t.controls[static_cast<std::size_t>(pick(random))].get();
    switch (round % 5) {
      case 0: {
        const TRect b = place();
        c->SetBounds(b.Left, b.Top, b.Width(), b.Height());
        break;
      }
      case 1:
        c->BringToFront();
        break;
      case 2:
        c->SendToBack();
        break;
      case 3:
        c->SetVisible(!c->Visible());
        break;
      case 4:
        c->SetParent(c->Parent() ? nullptr : &t.host);
        break;
    }
    for (int k = 0; k < 20; ++k) {
      const int x = pos(random);
      const int y = pos(random);
      ASSERT_EQ(t.host.ControlAt(x, y), t.Walk(x, y)) << "round " << round << " at " << x << "," << y;
    }
    const TRect area{pos(random), pos(random), 0, 0};
    const TRect window{area.Left, area.Top, area.Left + 800, area.Top + 600};
    ASSERT_EQ(t.host.ControlsIn(window), t.WalkIn(window)) << "round " << round;
    const TRect everything{-1000, -1000, span + 1000, span + 1000};  // walks the list instead of the grid
    ASSERT_EQ(t.host.ControlsIn(everything), t.WalkIn(everything)) << "round " << round;
  }
}

TEST_F(ControlHost, GridAgreesWithAWalkOverTheStackingOrder) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> pos(-200, 3000);
  std::uniform_int_distribution<int> size(0, 400);
  auto place = [&] {
    const int l = pos(random);
    const int t = pos(random);
    return TRect{l, t, l + size(random), t + size(random)};
  };
  for (int i = 0; i < 300; ++i) {
    const TRect b = place();
    Add(b.Left, b.Top, b.Width(), b.Height());
  }
  ShuffleAndCompare(*this, random, place, 3000);
}

// Lines down a tall grid, as a reverse lays them out before arranging (one box a row of
// seven, every 160 pixels): thin, and from one box to thousands of pixels long, among
// boxes, so that they change cell sizes as they move.
TEST_F(ControlHost, LongLinesAgreeWithAWalkOverTheStackingOrder) {
  constexpr int kSpan = 700000;
  std::mt19937 random(20270103);
  std::uniform_int_distribution<int> pos(-200, kSpan);
  std::uniform_int_distribution<int> length(0, kSpan);
  std::uniform_int_distribution<int> box(0, 400);
  std::uniform_int_distribution<int> kind(0, 2);
  auto place = [&] {
    const int l = pos(random);
    const int t = pos(random);
    switch (kind(random)) {
      case 0:
        return TRect{l, t, l + 1, t + length(random)};
      case 1:
        return TRect{l, t, l + length(random), t + 1};
      default:
        return TRect{l, t, l + box(random), t + box(random)};
    }
  };
  for (int i = 0; i < 300; ++i) {
    const TRect b = place();
    Add(b.Left, b.Top, b.Width(), b.Height());
  }
  ShuffleAndCompare(*this, random, place, kSpan);
}

}  // namespace
}  // namespace tavix
