#include "model/ModelFixture.h"
#include "reports/FindList.h"

namespace tavix {
namespace {

class FindList : public test::SurfaceFixture {
 protected:
  void SetUp() override {
    auto d = std::make_unique<TDomain>();
    d->SetName("Money");
    surface.AddDomain(std::move(d));
    a = Entity("A");
    b = Entity("B", 200, 0);
    c = Entity("C", 400, 0);
    Key(a, "Id");
    Relate(a, b);
    Relate(b, c);
    surface.AddLabel(std::make_unique<TTextLabel>());
  }
  TEntity* a = nullptr;
  TEntity* b = nullptr;
  TEntity* c = nullptr;
};

TEST_F(FindList, TextsByComboPosition) {
  EXPECT_EQ(ObjectListTexts(surface, 0), std::vector<std::string>{"Money"});
  EXPECT_EQ(ObjectListTexts(surface, 1), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(ObjectListTexts(surface, 2), (std::vector<std::string>{"Relation1", "Relation2"}));
  EXPECT_EQ(ObjectListTexts(surface, 3), std::vector<std::string>{"Label1"});
  EXPECT_TRUE(ObjectListTexts(surface, 4).empty());
}

TEST_F(FindList, DeletingAnEntityTakesItsRelations) {
  ASSERT_EQ(b->Attributes().Count(), 1u);  // the copy of A's key
  EXPECT_TRUE(DeleteFoundObject(surface, "Entity", 1));
  EXPECT_EQ(ObjectListTexts(surface, 1), (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(surface.Relations.Empty());
}

TEST_F(FindList, DeletesByPositionNotByName) {
  surface.RenameEntity(2, "A");  // refused: duplicate
  auto twin = std::make_unique<TDomain>();
  twin->SetName("Money");
  TDomain* second = surface.AddDomain(std::move(twin));
  EXPECT_TRUE(DeleteFoundObject(surface, "Domain", 0));
  ASSERT_EQ(surface.Domains.Count(), 1u);
  EXPECT_EQ(surface.Domains.Object(0), second);
}

TEST_F(FindList, NothingDeletedForNoPickUnknownTypeOrStalePosition) {
  EXPECT_FALSE(DeleteFoundObject(surface, "Entity", -1));
  EXPECT_FALSE(DeleteFoundObject(surface, "entity", 0));  // compared exactly
  EXPECT_FALSE(DeleteFoundObject(surface, "Relation", 2));
  EXPECT_EQ(surface.Entities.Count(), 3u);
  EXPECT_EQ(surface.Relations.Count(), 2u);
  EXPECT_TRUE(DeleteFoundObject(surface, "Relation", 1));
  EXPECT_TRUE(DeleteFoundObject(surface, "Text", 0));
  EXPECT_TRUE(surface.Labels.Empty());
  EXPECT_EQ(surface.Relations.Count(), 1u);
}

}  // namespace
}  // namespace tavix
