// The integrity check that long step sequences run after every step: a sound diagram
// passes it, and each kind of damage it looks for is reported.
#include <functional>
#include <memory>
#include <string>

#include "ModelFixture.h"
#include "model/DiagramIntegrity.h"

namespace tavix::test {
namespace {

// Customer (key Id) is the parent of Order; Order holds the copy of Id.
class TShop : public DiagramBuilder {
 public:
  TShop() : DiagramBuilder(diagram) {
    customer = Entity("Customer");
    Key(customer, "Id");
    order = Entity("Order", 200);
    relation = Relate(customer, order);
  }
  TDiagram diagram;
  TEntity* customer = nullptr;
  TEntity* order = nullptr;
  TRelation* relation = nullptr;
};

using IntegrityTest = ModelFixture;

TEST_F(IntegrityTest, ASoundDiagramPasses) {
  TShop shop;
  ASSERT_EQ(shop.relation->ForeignKeys().Count(), 1u);
  EXPECT_TRUE(DiagramIntact(shop.diagram));
}

TEST_F(IntegrityTest, EachKindOfDamageIsReported) {
  const struct {
    const char* what;
    std::function<void(TShop&)> damage;
    std::string reported;
  } cases[] = {
      {"an entity listed under another name", [](TShop& s) { s.diagram.Entities.SetText(0, "Client"); },
       "entity \"Client\": listed under another name"},
      {"a key attribute renamed past its relation",
       [](TShop& s) { s.customer->PrimaryKey().Object(0)->SetName("Code"); },
       "foreign key \"Id\": its source is named \"Code\""},
      {"a copy no longer marked as a foreign key",
       [](TShop& s) { s.order->Attributes().Object(0)->IsForeignKey = false; },
       "its copy is no foreign key of the child \"Order\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TShop shop;
    c.damage(shop);
    const ::testing::AssertionResult intact = DiagramIntact(shop.diagram);
    EXPECT_FALSE(intact);
    EXPECT_NE(std::string(intact.message()).find(c.reported), std::string::npos) << intact.message();
  }
}

TEST_F(IntegrityTest, ARelationToAnEntityOutsideTheDiagramIsReported) {
  TShop shop;
  TEntity outsider(&shop.diagram);
  outsider.SetEntityName("Outsider");
  shop.relation->Child = &outsider;
  const ::testing::AssertionResult intact = DiagramIntact(shop.diagram);
  shop.relation->Child = shop.order;  // the relation frees its copies in its child
  EXPECT_FALSE(intact);
  EXPECT_NE(std::string(intact.message()).find("its child is no entity of the diagram"), std::string::npos)
      << intact.message();
}

}  // namespace
}  // namespace tavix::test
