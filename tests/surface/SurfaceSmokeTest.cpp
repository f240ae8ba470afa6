/*
 * Pins the defaults of a new surface, such as zoom 1.0 and display location 3, and the entity and
 * table names its first entity receives.
 */
#include "surface/SurfaceFixture.h"

namespace tavix {
namespace {

using SurfaceStart = test::SurfaceFixture;

TEST_F(SurfaceStart, NewSurfaceAndFirstEntity) {
  EXPECT_EQ(surface.ActiveDrawingTool(), dtPointer);
  EXPECT_EQ(surface.PickState, psIdle);
  EXPECT_EQ(surface.EntityDisplayMode(), emAttributes);
  EXPECT_EQ(surface.Zoom, 1.0);
  EXPECT_EQ(surface.DisplayLocation, 3);
  TEntity* e = Entity("");
  EXPECT_EQ(e->EntityName(), "Entity1");
  EXPECT_EQ(e->TableName(), "Entity1");
}

}  // namespace
}  // namespace tavix
