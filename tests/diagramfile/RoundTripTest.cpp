#include <functional>

#include "FileFixture.h"

namespace tavix::test {
namespace {

class RoundTripTest : public FileFixture {
 protected:
  void Chain() {
    TEntity* prev = nullptr;
    for (const char* n : {"Region", "Store", "Sale", "Sale Item"}) {
      TEntity* e = Entity(n, 30 + 150 * static_cast<int>(surface.Entities.Count()), 40);
      Key(e, std::string(n) + "No");
      if (prev) Relate(prev, e)->SetRelateToPrimaryKey(true);
      prev = e;
    }
  }
  void RenamedCopies() {
    Chain();
    TEntity* store = surface.Entities.Find("Store");
    store->RenameKeyAttribute(1, "StoreRegion");
    TAttribute* copy = store->PrimaryKey().Object(1);
    copy->AllowNulls = false;
    copy->SetColumnType("Integer");
    copy->Description = {"renamed in the child"};
    TEntity* item = surface.Entities.Find("Sale Item");
    TEntity* loose = Entity("Loose", 30, 300);
    Relate(item, loose, 1);
    loose->RenameNonKeyAttribute(0, "ItemRef");
  }
  // The lower relation is made first, so the copy from the top reaches the bottom later.
  void RenamedCopiesBottomUp() {
    TEntity* region = Entity("Region", 10, 10);
    Key(region, "RegionNo");
    TEntity* store = Entity("Store", 200, 10);
    Key(store, "StoreNo");
    TEntity* sale = Entity("Sale", 400, 10);
    Key(sale, "SaleNo");
    Relate(store, sale)->SetRelateToPrimaryKey(true);
    Relate(region, store)->SetRelateToPrimaryKey(true);
    store->RenameKeyAttribute(1, "StoreRegion");
    sale->RenameKeyAttribute(2, "SaleRegion");
    sale->PrimaryKey().Object(2)->AllowNulls = false;
  }
  // Names the model allows twice in one list (a rename can make them).
  void SameNames() {
    TEntity* a = Entity("Twins", 10, 10);
    Key(a, "Id");
    NonKey(a, "Part")->SetColumnType("Integer");
    NonKey(a, "Other");
    NonKey(a, "Part")->SetColumnType("Date");
    TEntity* b = Entity("Child", 200, 10);
    Relate(a, b);
    Relate(a, b);
    // Fields of the longest length, several on one line.
    TAttribute* wide = NonKey(b, std::string(255, 'n'));
    wide->SetColumnType("Decimal(" + std::string(240, '9') + ")");
    wide->AllowNulls = false;
  }
  // Two paths of primary relations bring A's key into D twice: two copies of one name,
  // each with values of its own.
  void TwoCopiesOfOneName() {
    TEntity* a = Entity("A", 10, 10);
    Key(a, "K");
    TEntity* b = Entity("B", 300, 10);
    Key(b, "L");
    TEntity* c = Entity("C", 10, 300);
    Key(c, "M");
    TEntity* d = Entity("D", 300, 300);
    Key(d, "N");
    Relate(a, b)->SetRelateToPrimaryKey(true);
    Relate(a, c)->SetRelateToPrimaryKey(true);
    Relate(b, c)->SetRelateToPrimaryKey(true);
    Relate(c, d)->SetRelateToPrimaryKey(true);
    std::vector<TAttribute*> ks;
    for (const auto& entry : d->PrimaryKey())
      if (entry.Text == "K") ks.push_back(entry.Object);
    ASSERT_EQ(ks.size(), 2u);
    ks[1]->AllowNulls = false;
    ks[1]->SetColumnType("Integer");
    ks[1]->Description = {"the second K"};
  }
  void Descriptions() {
    Domain("Money", "Decimal(10,2)")->Description = {"Amounts", "in euro"};
    surface.Domains.Object(0)->SetValidationRule("value >= 0");
    TEntity* a = Entity("Customer", 10, 10);
    a->Description = {"People who buy", "", "and pay"};
    Key(a, "Id")->Description = {"the key"};
    NonKey(a, "Name")->Description = {"full name"};
    TEntity* b = Entity("Order", 300, 10);
    Key(b, "No");
    Relate(a, b, 0)->Description = {"one customer, many orders"};
    surface.DiagramComment = "A comment";
  }
  void Labels() {
    Label("One line", 10, 200);
    Label("First\r\nSecond\r\nThird", 100, 200);
    Label("Ends in a break\r\n", 200, 250);
  }
  void Zoomed() {
    Descriptions();
    Labels();
    surface.ZoomBy(5, 4);
    surface.ZoomBy(5, 4);
  }
  // Key columns read from a database that lets them take nulls, one of them a copy.
  void NullableKeys() {
    Chain();
    Labels();
    surface.Entities.Find("Store")->PrimaryKey().Object(0)->NullableKey = true;
    surface.Entities.Find("Sale Item")->PrimaryKey().Object(2)->NullableKey = true;
  }
  using TCorpus = std::vector<std::pair<const char*, std::function<void()>>>;
  TCorpus Corpus() {
    return {
        {"chain", [this] { Chain(); }},
        {"renamed copies", [this] { RenamedCopies(); }},
        {"renamed copies, made bottom up", [this] { RenamedCopiesBottomUp(); }},
        {"same names", [this] { SameNames(); }},
        {"two copies of one name", [this] { TwoCopiesOfOneName(); }},
        {"descriptions", [this] { Descriptions(); }},
        {"labels", [this] { Labels(); }},
        {"zoomed", [this] { Zoomed(); }},
        {"nullable keys", [this] { NullableKeys(); }},
    };
  }
  // The corpus diagram `build` makes, written from the surface at 900 x 600.
  std::string WriteBuilt(const std::function<void()>& build) {
    surface.Clear();
    surface.Zoom = 1.0;
    surface.SetSize(900, 600);
    build();
    return Write();
  }
};

TEST_F(RoundTripTest, ReadWriteReadWriteIsByteIdentical) {
  for (const auto& [name, build] : Corpus()) {
    const std::string first = WriteBuilt(build);
    auto a = FreshSurface();
    ASSERT_EQ(ReadDiagram(first, *a).Value(), TReadOutcome::Read) << name;
    const std::string second = WriteDiagram(*a, kSaveTime);
    auto b = FreshSurface();
    ASSERT_EQ(ReadDiagram(second, *b).Value(), TReadOutcome::Read) << name;
    EXPECT_EQ(WriteDiagram(*b, kSaveTime), second) << name;
    EXPECT_EQ(second, first) << name;
    EXPECT_TRUE(messages.shown.empty()) << name << ": " << messages.Texts().front();
  }
}

// Read into a diagram that no view shows (nothing measured, routed or zoomed) and written
// again, each file is the same, the width and height of its header included: the diagram
// keeps what the file states rather than the extent of its boxes and labels.
TEST_F(RoundTripTest, ModelOnlyReadAndWriteIsByteIdentical) {
  for (const auto& [name, build] : Corpus()) {
    const std::string first = WriteBuilt(build);
    ASSERT_NE(first.find("\r\n900 600\r\n"), std::string::npos) << name;
    TDiagram model;
    ASSERT_EQ(ReadDiagram(first, model).Value(), TReadOutcome::Read) << name;
    ASSERT_EQ(model.View(), nullptr);
    EXPECT_EQ(model.StatedExtent(), (TPoint{900, 600})) << name;
    EXPECT_EQ(WriteDiagram(model, kSaveTime), first) << name;
    // A merge states the merged file's extent, as it sets a surface's size.
    const std::string other = Lines({"V1.01-KT", "Other", "", " 3.50005000000000E+0004", "300 200",
                                     "MS Sans Serif", "8", "0", "0", "0", "0", "0", "0"});
    ASSERT_EQ(ReadDiagram(other, model).Value(), TReadOutcome::Read) << name;
    EXPECT_EQ(model.StatedExtent(), (TPoint{300, 200})) << name;
  }
  EXPECT_TRUE(messages.shown.empty());
}

// Key columns that take nulls are listed after the labels, where an older reader stops; a
// diagram without any writes no such list.
TEST_F(RoundTripTest, NullableKeysComeBackAfterEverythingElse) {
  const std::string plain = WriteBuilt([this] { Chain(); });
  EXPECT_EQ(plain.find("[Nullable Keys]"), std::string::npos);
  const std::string text = WriteBuilt([this] { NullableKeys(); });
  ASSERT_EQ(text.substr(text.size() - 30), "[Nullable Keys]\r\n2\r\n1 0\r\n3 2\r\n");
  auto s = FreshSurface();
  ASSERT_EQ(ReadDiagram(text, *s).Value(), TReadOutcome::Read);
  std::vector<std::string> nullable;
  for (const auto& e : s->Entities)
    for (const auto& k : e.Object->PrimaryKey())
      if (k.Object->NullableKey) nullable.push_back(e.Text + "." + k.Text);
  EXPECT_EQ(nullable, (std::vector<std::string>{"Store.StoreNo", "Sale Item.StoreNo"}));
  // A place that names no key attribute is a corrupted file.
  auto bad = FreshSurface();
  EXPECT_EQ(ReadDiagram(text.substr(0, text.size() - 5) + "3 9\r\n", *bad).Value(), TReadOutcome::Corrupted);
}

TEST_F(RoundTripTest, RenamedCopiesComeBackWithTheirOwnValues) {
  RenamedCopies();
  auto s = FreshSurface();
  ASSERT_EQ(ReadDiagram(Write(), *s).Value(), TReadOutcome::Read);
  TEntity* store = s->Entities.Find("Store");
  EXPECT_EQ(Names(store->PrimaryKey()), (std::vector<std::string>{"StoreNo", "StoreRegion"}));
  const TAttribute* copy = store->PrimaryKey().Object(1);
  EXPECT_TRUE(copy->IsForeignKey);
  EXPECT_FALSE(copy->AllowNulls);
  EXPECT_EQ(copy->ColumnType(), "Integer");
  EXPECT_EQ(copy->Description, (TDescription{"renamed in the child"}));
  // The copy's rename was carried down the chain when it was made, and comes back so.
  EXPECT_EQ(Names(s->Entities.Find("Sale")->PrimaryKey()),
            (std::vector<std::string>{"SaleNo", "StoreNo", "StoreRegion"}));
  EXPECT_EQ(Names(s->Entities.Find("Loose")->Attributes()),
            (std::vector<std::string>{"ItemRef", "SaleNo", "StoreNo", "StoreRegion"}));
}

}  // namespace
}  // namespace tavix::test
