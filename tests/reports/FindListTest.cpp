/*
 * Exercises listing the diagram's objects by combo position and deleting one by type name and list
 * position. SetUp builds a small model for each test: one domain, one label, and entities A, B and
 * C chained by two relations. The tests read that model back through ObjectListTexts and change it
 * through DeleteFoundObject, so the expected names and counts hold only for exactly this model.
 */
#include "model/ModelFixture.h"
#include "reports/FindList.h"

namespace tavix {
namespace {

class FindList : public test::ModelFixture {
 protected:
  void SetUp() override {
    auto d = std::make_unique<TDomain>();
    d->SetName("Money");
    diagram.AddDomain(std::move(d));
    a = Entity("A");
    b = Entity("B", 200, 0);
    c = Entity("C", 400, 0);
    Key(a, "Id");
    Relate(a, b);
    Relate(b, c);
    diagram.AddLabel(std::make_unique<TTextLabel>());
  }
  TEntity* a = nullptr;
  TEntity* b = nullptr;
  TEntity* c = nullptr;
};

TEST_F(FindList, TextsByComboPosition) {
  EXPECT_EQ(ObjectListTexts(diagram, 0), std::vector<std::string>{"Money"});
  EXPECT_EQ(ObjectListTexts(diagram, 1), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(ObjectListTexts(diagram, 2), (std::vector<std::string>{"Relation1", "Relation2"}));
  EXPECT_EQ(ObjectListTexts(diagram, 3), std::vector<std::string>{"Label1"});
  EXPECT_TRUE(ObjectListTexts(diagram, 4).empty());
}

TEST_F(FindList, DeletingAnEntityTakesItsRelations) {
  ASSERT_EQ(b->Attributes().Count(), 1u);  // the copy of A's key
  // Position 1 is B, an end of both relations, so deleting it empties the whole relation list.
  EXPECT_TRUE(DeleteFoundObject(diagram, "Entity", 1));
  EXPECT_EQ(ObjectListTexts(diagram, 1), (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(diagram.Relations.Empty());
}

TEST_F(FindList, DeletesByPositionNotByName) {
  diagram.RenameEntity(2, "A");  // refused: duplicate
  auto twin = std::make_unique<TDomain>();
  twin->SetName("Money");
  TDomain* second = diagram.AddDomain(std::move(twin));
  // Both domains are called "Money", so only the pointer can show that position 0 went and the
  // twin stayed.
  EXPECT_TRUE(DeleteFoundObject(diagram, "Domain", 0));
  ASSERT_EQ(diagram.Domains.Count(), 1u);
  EXPECT_EQ(diagram.Domains.Object(0), second);
}

TEST_F(FindList, NothingDeletedForNoPickUnknownTypeOrStalePosition) {
  EXPECT_FALSE(DeleteFoundObject(diagram, "Entity", -1));
  EXPECT_FALSE(DeleteFoundObject(diagram, "entity", 0));  // compared exactly
  // Two relations give positions 0 and 1, so 2 is the first one past the end.
  EXPECT_FALSE(DeleteFoundObject(diagram, "Relation", 2));
  EXPECT_EQ(diagram.Entities.Count(), 3u);
  EXPECT_EQ(diagram.Relations.Count(), 2u);
  EXPECT_TRUE(DeleteFoundObject(diagram, "Relation", 1));
  // Labels go by the type name "Text", although the list shows them as "Label1".
  EXPECT_TRUE(DeleteFoundObject(diagram, "Text", 0));
  EXPECT_TRUE(diagram.Labels.Empty());
  EXPECT_EQ(diagram.Relations.Count(), 1u);
}

}  // namespace
}  // namespace tavix
