#include <gtest/gtest.h>

#include "editor/AttributeLines.h"
#include "surface/SurfaceFixture.h"

namespace tavix::test {
namespace {

TEST(MemoLinesTest, SplitsLikeAMemo) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"\n", {""}},
      {" ", {" "}},
  };
  for (const Case& c : cases) EXPECT_EQ(MemoLines(c.text), c.lines) << '"' << c.text << '"';
}

class ApplyAttributeLinesTest : public SurfaceFixture {
 protected:
  TEntity* e = Entity("Order");
};

bool NothingToRepair(const TLineRepair& repair) { return repair.Restore.empty() && !repair.Reload; }

TEST_F(ApplyAttributeLinesTest, InPlaceEditsRenameByTheirPlaceAmongNonEmptyLines) {
  Key(e, "A");
  Key(e, "B");
  Key(e, "C");
  EXPECT_TRUE(NothingToRepair(ApplyAttributeLines(*e, true, {"A", "Bee", "C"})));
  EXPECT_EQ(Names(e->PrimaryKey()), (std::vector<std::string>{"A", "Bee", "C"}));
  // An emptied line deletes its attribute and stays in the memo as a line of no attribute.
  EXPECT_TRUE(NothingToRepair(ApplyAttributeLines(*e, true, {"A", "", "C"})));
  EXPECT_EQ(Names(e->PrimaryKey()), (std::vector<std::string>{"A", "C"}));
  // With the empty line still there, the lines after it rename the attributes after it,
  EXPECT_TRUE(NothingToRepair(ApplyAttributeLines(*e, true, {"A", "", "Cee"})));
  EXPECT_EQ(Names(e->PrimaryKey()), (std::vector<std::string>{"A", "Cee"}));
  // removing it (the second Delete) changes nothing,
  EXPECT_TRUE(NothingToRepair(ApplyAttributeLines(*e, true, {"A", "Cee"})));
  EXPECT_EQ(Names(e->PrimaryKey()), (std::vector<std::string>{"A", "Cee"}));
  // and typing on it adds an attribute in its place.
  ApplyAttributeLines(*e, true, {"A", "", "Cee"});
  ApplyAttributeLines(*e, true, {"A", "N", "Cee"});
  EXPECT_EQ(Names(e->PrimaryKey()), (std::vector<std::string>{"A", "N", "Cee"}));
}

TEST_F(ApplyAttributeLinesTest, ALineOfBlanksIsNotEmpty) {
  NonKey(e, "A");
  EXPECT_TRUE(NothingToRepair(ApplyAttributeLines(*e, false, {"  "})));
  EXPECT_EQ(Names(e->Attributes()), (std::vector<std::string>{"  "}));
}

TEST_F(ApplyAttributeLinesTest, AddedLinesLandAtTheirPlaceAmongNonEmptyLines) {
  NonKey(e, "A");
  NonKey(e, "C");
  EXPECT_TRUE(NothingToRepair(ApplyAttributeLines(*e, false, {"a", "", "B", "c"})));
  EXPECT_EQ(Names(e->Attributes()), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ApplyAttributeLinesTest, RemovedLinesDeleteTheirAttributes) {
  NonKey(e, "A");
  NonKey(e, "B");
  NonKey(e, "C");
  ApplyAttributeLines(*e, false, {"C"});
  EXPECT_EQ(Names(e->Attributes()), (std::vector<std::string>{"C"}));
}

TEST_F(ApplyAttributeLinesTest, RepeatedLinesDoNotInsertPastTheEnd) {
  NonKey(e, "A");
  ApplyAttributeLines(*e, false, {"B", "A", "A", "C"});
  EXPECT_EQ(Names(e->Attributes()), (std::vector<std::string>{"B", "A", "C"}));
}

// A copy's line in either memo: the copy keeps its name and its link to the parent's key,
// and the memo is told what to put back.
TEST_F(ApplyAttributeLinesTest, AForeignKeyCopyIsNeitherRenamedNorDeletedAndItsLineIsRepaired) {
  using TRestore = std::vector<std::pair<std::size_t, std::string>>;
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> names;  // of the list afterwards
    TRestore restore;
    bool reload;
  };
  const Case cases[] = {
      {{"rderId", "Amount"}, {"OrderId", "Amount"}, {{0, "OrderId"}}, false},
      {{"orderid", "Amount"}, {"OrderId", "Amount"}, {{0, "OrderId"}}, false},
      {{"OrderIdX", "Amount"}, {"OrderId", "Amount"}, {{0, "OrderId"}}, false},
      {{"OrderId", "", "Amount2"}, {"OrderId", "Amount2"}, {}, false},
      {{"", "Amount"}, {"OrderId", "Amount"}, {}, true},
      {{"Amount"}, {"OrderId", "Amount"}, {}, true},
      {{"OrderIdAmount"}, {"OrderIdAmount", "OrderId"}, {}, true},
  };
  for (const bool primary : {false, true}) {
    for (const Case& c : cases) {
      TEntity* parent = Entity("Order");
      Key(parent, "OrderId");
      TEntity* child = Entity("Line");
      Relate(parent, child)->SetRelateToPrimaryKey(primary);
      primary ? Key(child, "Amount") : NonKey(child, "Amount");
      const TAttributeList& list = primary ? child->PrimaryKey() : child->Attributes();
      TAttribute* copy = list.Object(0);
      const TLineRepair repair = ApplyAttributeLines(*child, primary, c.lines);
      const std::string what = (primary ? "key: " : "non-key: ") + c.lines[0];
      EXPECT_EQ(Names(list), c.names) << what;
      EXPECT_EQ(repair.Restore, c.restore) << what;
      EXPECT_EQ(repair.Reload, c.reload) << what;
      EXPECT_EQ(copy->Name(), "OrderId") << what;
      // Still linked: the parent's rename reaches it.
      parent->RenameKeyAttribute(0, "OrderNo");
      EXPECT_EQ(copy->Name(), "OrderNo") << what;
    }
  }
}

}  // namespace
}  // namespace tavix::test
