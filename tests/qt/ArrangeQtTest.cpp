// Arranging with the window's own text metrics: the boxes measured as the screen shows
// them, in every display mode.
#include <gtest/gtest.h>

#include <string>

#include "arrange/ArrangeFixture.h"
#include "platform/qt/QtCanvas.h"
#include "surface/DisplayModeName.h"

namespace tavix::test {
namespace {

class ArrangeQtMetrics : public ArrangeFixture, public ::testing::WithParamInterface<TEntityDisplayMode> {
 protected:
  ArrangeQtMetrics() { surface.SetMeasureCanvas(&qt); }
  ~ArrangeQtMetrics() override { surface.SetMeasureCanvas(&canvas); }  // qt goes first
  TQtMeasureCanvas qt;
};

TEST_P(ArrangeQtMetrics, NoBoxMeetsABoxOrANameLabel) {
  Generate(300, 29);
  surface.SetEntityDisplayMode(GetParam());
  const TArrangeResult result = ArrangeDiagram(surface);
  ASSERT_TRUE(result.Arranged);
  EXPECT_EQ(result.LabelsNotClear, 0);
  const TOverlaps o = Overlaps();
  EXPECT_TRUE(o.boxes.empty()) << o.boxes.size() << " pairs, first " << o.boxes.front();
  EXPECT_TRUE(o.labels.empty()) << o.labels.size() << " labels, first " << o.labels.front();
}

INSTANTIATE_TEST_SUITE_P(Modes, ArrangeQtMetrics,
                         ::testing::Values(emName, emPrimaryKey, emAttributes, emSchema),
                         [](const auto& info) { return std::string(DisplayModeName(info.param)); });

}  // namespace
}  // namespace tavix::test
