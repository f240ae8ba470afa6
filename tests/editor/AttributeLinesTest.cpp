#include <gtest/gtest.h>

#include "editor/AttributeLines.h"
#include "model/ModelFixture.h"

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

TEST_F(ApplyAttributeLinesTest, InPlaceEditsRenameAndEmptyLinesDelete) {
  Key(e, "A");
  Key(e, "B");
  Key(e, "C");
  const auto removed = ApplyAttributeLines(*e, true, {"A", "", "Cee"});
  EXPECT_EQ(removed, (std::vector<std::size_t>{1}));
  EXPECT_EQ(Names(e->PrimaryKey()), (std::vector<std::string>{"A", "Cee"}));
}

TEST_F(ApplyAttributeLinesTest, ALineOfBlanksIsNotEmpty) {
  NonKey(e, "A");
  EXPECT_TRUE(ApplyAttributeLines(*e, false, {"  "}).empty());
  EXPECT_EQ(Names(e->Attributes()), (std::vector<std::string>{"  "}));
}

TEST_F(ApplyAttributeLinesTest, AddedLinesLandAtTheirPlaceAmongNonEmptyLines) {
  NonKey(e, "A");
  NonKey(e, "C");
  EXPECT_TRUE(ApplyAttributeLines(*e, false, {"a", "", "B", "c"}).empty());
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

TEST_F(ApplyAttributeLinesTest, AForeignKeyCopyIsNeverDeleted) {
  TEntity* parent = Entity("Customer");
  Key(parent, "CustomerId");
  Relate(parent, e);
  NonKey(e, "Amount");
  const auto removed = ApplyAttributeLines(*e, false, {"", "Amount"});
  EXPECT_EQ(removed, (std::vector<std::size_t>{0}));
  EXPECT_EQ(Names(e->Attributes()), (std::vector<std::string>{"CustomerId", "Amount"}));
  // Lines added: the copy has no line but stays, so the new line's place among the lines
  // lands before Amount in the list.
  ApplyAttributeLines(*e, false, {"", "Amount", "Tax"});
  EXPECT_EQ(Names(e->Attributes()), (std::vector<std::string>{"CustomerId", "Tax", "Amount"}));
}

}  // namespace
}  // namespace tavix::test
