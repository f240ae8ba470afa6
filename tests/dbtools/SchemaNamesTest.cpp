/*
 * Checks that schema and table are joined into one listed name and split back without loss. The
 * first test goes both ways through SchemaTableName and SplitSchemaTableName; the second gives the
 * splitter names that the joiner does not write.
 */
#include <gtest/gtest.h>

#include "dbtools/SchemaNames.h"

namespace tavix::test {
namespace {

struct SchemaNameCase {
  const char* Schema;
  const char* Table;
  bool Current;
  const char* Listed;
};

TEST(SchemaNames, EveryTableHasANameOfItsOwnThatSplitsBackIntoItsParts) {
  const SchemaNameCase cases[] = {
      {"public", "customer", true, "customer"},
      {"public", "Order Lines", true, "Order Lines"},
      {"public", "it's \"odd\"", true, "it's \"odd\""},
      {"public", "p.q", true, "public.\"p.q\""},
      {"p", "q", false, "p.q"},
      {"sales", "Order Lines", false, "sales.Order Lines"},
      {"we\"ird", "it's \"odd\"", false, "\"we\"\"ird\".\"it's \"\"odd\"\"\""},
      {"a.b", "c.d", false, "\"a.b\".\"c.d\""},
      {"x", "", false, "x.\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Listed);
    const std::string listed = SchemaTableName(c.Schema, c.Table, c.Current);
    EXPECT_EQ(listed, c.Listed);
    const TSchemaTable back = SplitSchemaTableName(listed);
    // A bare name carries no schema, so the split gives an empty one. The table p.q of the current
    // schema is listed with its schema and quotes, since bare it would read as table q of schema
    // p.
    EXPECT_EQ(back.Schema, c.Current && listed == c.Table ? "" : c.Schema);
    EXPECT_EQ(back.Table, c.Table);
  }
}

TEST(SchemaNames, NamesThatDoNotFollowTheRuleAreOneBareName) {
  for (const char* name : {"a.b.c", "\"open.q", "p.\"q", ".q", "p.", "a\"b\".c", "\"p\"x.q"}) {
    SCOPED_TRACE(name);
    const TSchemaTable parts = SplitSchemaTableName(name);
    EXPECT_EQ(parts.Schema, "");
    EXPECT_EQ(parts.Table, name);
  }
}

}  // namespace
}  // namespace tavix::test
