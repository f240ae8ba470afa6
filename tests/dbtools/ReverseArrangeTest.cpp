/*
 * Checks that reverse engineering an SQLite file with arranged placement leaves no overlapping
 * boxes or labels. A generated schema is written to a temporary file and read through a session
 * onto the fixture's surface, once for each entity display mode listed at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "arrange/ArrangeFixture.h"
#include "dbtools/DbFixture.h"
#include "dbtools/DbSession.h"
#include "dbtools/ReverseEngineer.h"
#include "dbtools/drivers/SqliteDatabase.h"
#include "dbtools/drivers/StandardOpener.h"
#include "surface/DisplayModeName.h"

namespace tavix::test {
namespace {

// A shop schema of 36 tables in an SQLite file: wide and narrow tables, short and long
// column names, and references between them.
std::string ShopSchema() {
  std::string sql;
  for (int i = 0; i < 36; ++i) {
    const std::string t = "table_" + std::to_string(i) + (i % 5 == 0 ? "_with_a_long_name" : "");
    sql += "CREATE TABLE " + t + " (id INTEGER PRIMARY KEY";
    // Gives 1 to 11 columns: table 0 gets 1, table 1 gets 8 and table 3 gets 11. Every third
    // column, from the first, has the long name.
    for (int c = 0; c < 1 + (i * 7) % 11; ++c)
      sql += ", " + std::string(c % 3 ? "col" : "a_much_longer_column_") + std::to_string(c) +
             (c % 2 ? " VARCHAR(80)" : " INTEGER");
    if (i > 0) sql += ", parent_id INTEGER REFERENCES table_" + std::to_string((i - 1) / 3) + "(id)";
    sql += ");";
  }
  return sql;
}

class ReverseArrange : public ArrangeFixture, public ::testing::WithParamInterface<TEntityDisplayMode> {};

TEST_P(ReverseArrange, TheTablesOfAnSqliteFileComeOutWithoutOverlaps) {
  TTempDir dir;
  const std::string path = dir / "shop.sqlite";
  ExecuteSqlite(path, ShopSchema());
  TDatabaseConfig config;
  TStandardOpener opener;
  TDbSession session(config, opener);
  TDbTable table(session);
  // Set before the run, so the tables are placed under the mode being tested.
  surface.SetEntityDisplayMode(GetParam());
  ReverseEngineer(path, session, table, surface, {}, TReversePlacement::Arranged);
  // An empty surface has no overlaps either, so the count must hold before the checks below mean
  // anything.
  ASSERT_EQ(surface.Entities.Count(), 36u);
  const TOverlaps o = Overlaps();
  // The message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(o.boxes.empty()) << o.boxes.size() << " pairs, first " << o.boxes.front();
  EXPECT_TRUE(o.labels.empty()) << o.labels.size() << " labels, first " << o.labels.front();
  // The page grew to hold the boxes, not the grid's rows.
  int bottom = 0;
  for (const auto& e : surface.Entities) bottom = std::max(bottom, e.Object->Top() + e.Object->Height());
  EXPECT_GE(surface.Height(), bottom);
  EXPECT_TRUE(messages.shown.empty());
}

// The lambda supplies the suffix of each test's name, which gtest requires to be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Modes, ReverseArrange,
                         ::testing::Values(emName, emPrimaryKey, emAttributes, emSchema),
                         [](const auto& info) { return std::string(DisplayModeName(info.param)); });

}  // namespace
}  // namespace tavix::test
