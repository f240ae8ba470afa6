/*
 * Checks reading a database apart from building the model from what was read. One test runs the
 * whole reverse engineering on an SQLite file, then the two steps on the same file, and compares
 * the written diagrams as text. The other two use a fake database to end the reading early, by a
 * cancel and by a damaged table, and look at the message the result carries.
 */
#include <gtest/gtest.h>

#include "dbtools/DbFixture.h"
#include "dbtools/ReverseRead.h"
#include "dbtools/drivers/SqliteDatabase.h"
#include "dbtools/drivers/StandardOpener.h"
#include "diagramfile/ErFile.h"
#include "surface/SurfaceFixture.h"

namespace tavix::test {
namespace {

class ReverseReadTest : public SurfaceFixture {
 protected:
  TTempDir dir;
};

// Reading apart and building from what was read gives the model a run on the database
// itself gives: the same entities, relations, domains and summary.
TEST_F(ReverseReadTest, BuildingFromWhatWasReadGivesTheModelOfTheDatabase) {
  const std::string db = dir / "shop.sqlite";
  ExecuteSqlite(db,
                "CREATE TABLE customer (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL);"
                "CREATE TABLE orders (no INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customer);"
                "CREATE VIEW big AS SELECT * FROM orders;");
  TStandardOpener opener;
  TDbSession session(TDatabaseConfig{}, opener);
  TDbTable table(session);
  const TResultOf<TReverseSummary> direct =
      ReverseEngineerDatabase(db, session, table, surface, {}, TReversePlacement::Arranged);
  ASSERT_TRUE(direct.Ok()) << direct.Message();
  // Both models are written with the same second argument, so a difference in the texts can come
  // only from the models.
  const std::string expected = WriteDiagram(surface, 35000.5);

  TDrawingSurface again;
  // The second surface measures with the same canvas as the first; with another one the arranged
  // places could differ for the same model.
  again.SetMeasureCanvas(&canvas);
  TDbSession fresh(TDatabaseConfig{}, opener);
  std::vector<std::string> heard;
  TResultOf<std::unique_ptr<TReverseRead>> read =
      ReadForReverse(db, fresh, [&](std::size_t done, std::size_t total, const std::string& name) {
        heard.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + name);
      });
  ASSERT_TRUE(read.Ok()) << read.Message();
  // The view is not counted: two tables give two calls and the closing one.
  EXPECT_EQ(heard, (std::vector<std::string>{"0/2 customer", "1/2 orders", "2/2 "}));
  const TResultOf<TReverseSummary> built =
      ReverseEngineerRead(*read.Value(), again, TReversePlacement::Arranged);
  ASSERT_TRUE(built.Ok()) << built.Message();
  EXPECT_EQ(WriteDiagram(again, 35000.5), expected);
  EXPECT_EQ(built.Value().Lines(), direct.Value().Lines());
}

// A cancel is read between tables: the reading stops there and says only "Cancelled.".
TEST_F(ReverseReadTest, ACancelStopsTheReadingBetweenTables) {
  TDatabaseConfig config;
  config.Databases.push_back(Configured("Files"));
  TFakeOpener opener;
  opener.Add("Files").Tables = {{"A.DB", {Fld("K", ftInteger, 0, true)}}, {"B.DB", {}}, {"C.DB", {}}};
  TDbSession session(config, opener);
  TCancelFlag cancel;
  std::vector<std::string> asked;
  const TResultOf<std::unique_ptr<TReverseRead>> read = ReadForReverse(
      "Files", session,
      [&](std::size_t, std::size_t, const std::string& name) {
        asked.push_back(name);
        // Set from inside the progress call for the second table; the list of names below ends
        // there, without C.DB and without the closing call that has an empty name.
        if (name == "B.DB") cancel.Cancel();
      },
      &cancel);
  EXPECT_TRUE(read.Failed());
  EXPECT_EQ(read.Message(), "Cancelled.");
  // A stopped reading hands out no partial result, so callers must test the result before using
  // the pointer.
  EXPECT_EQ(read.Value(), nullptr);
  EXPECT_EQ(asked, (std::vector<std::string>{"A.DB", "B.DB"}));
}

// A database that cannot be read says why, in the access layer's words.
TEST_F(ReverseReadTest, AFailureSaysWhy) {
  TDatabaseConfig config;
  config.Databases.push_back(Configured("Files"));
  TFakeOpener opener;
  auto& files = opener.Add("Files");
  files.Tables = {{"A.DB", {}}, {"B.DB", {}}};
  files.FailingTable = "B.DB";
  TDbSession session(config, opener);
  const TResultOf<std::unique_ptr<TReverseRead>> read = ReadForReverse("Files", session);
  EXPECT_EQ(read.Message(), "Cannot open table \"B.DB\": damaged.");
}

}  // namespace
}  // namespace tavix::test
