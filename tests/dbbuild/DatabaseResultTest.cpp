// What the comparison and the build get from the access layer: a live database's schema or
// a new SQLite database, else the text the user is to see, as the layer words it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dbbuild/BuildFixture.h"
#include "dbbuild/EvolveFixture.h"
#include "dbtools/DatabaseConfig.h"
#include "dbtools/DatabaseSchema.h"
#include "dbtools/DbSession.h"
#include "dbtools/DdlRun.h"
#include "dbtools/drivers/SqliteDatabase.h"
#include "dbtools/drivers/StandardOpener.h"

namespace tavix::test {
namespace {

// The tests compare whole messages, so this wording must match the layer's text to the letter,
// with the name as it was given.
std::string NotFound(const std::string& name) {
  return "Database \"" + name +
         "\" not found: it is not a configured name, a folder, an SQLite file, a postgresql:// or a "
         "mysql:// address.";
}

// Reads two tables joined by one foreign key and expects the schema and the summary to agree: 2
// tables, 1 relation. A read with nothing to report succeeds with an empty message.
TEST(ReadDatabaseSchema, TheSchemaAndWhatTheReadSaid) {
  TempFolder folder;
  const std::string path = folder / "shop.sqlite";
  ExecuteSqlite(path,
                "CREATE TABLE customer (id INTEGER PRIMARY KEY);"
                "CREATE TABLE orders (id INTEGER PRIMARY KEY,"
                " customer_id INTEGER REFERENCES customer (id));");
  TStandardOpener opener;
  TDbSession session(TDatabaseConfig{}, opener);
  TModel scratch;
  const TResultOf<TDatabaseSchema> read = ReadDatabaseSchema(path, session, scratch.surface);
  ASSERT_TRUE(read.Ok()) << read.Message();
  EXPECT_EQ(read.Message(), "");
  const TModelSchema& schema = read.Value().Schema;
  EXPECT_TRUE(schema.FromDatabase);
  ASSERT_EQ(schema.Tables.size(), 2u);
  const TModelTable* orders = schema.Table("orders");
  ASSERT_NE(orders, nullptr);
  ASSERT_EQ(orders->ForeignKeys.size(), 1u);
  EXPECT_EQ(orders->ForeignKeys[0].RefTable, "customer");
  EXPECT_EQ(read.Value().Summary.TablesRead, 2u);
  EXPECT_EQ(read.Value().Summary.RelationsMade, 1u);
}

TEST(ReadDatabaseSchema, ADatabaseThatCannotBeReadGivesTheLayersText) {
  TempFolder folder;
  const std::string notes = folder / "notes.txt";
  std::ofstream(notes) << "not a database";
  // The header of an SQLite file, then nothing a database is made of.
  const std::string damaged = folder / "damaged.sqlite";
  // The length 16 is given so that the zero byte ending the header is written too; without it the
  // string would stop one byte short. With 4080 filler bytes the file has 4096.
  std::ofstream(damaged, std::ios::binary)
      << std::string("SQLite format 3\0", 16) << std::string(4080, '\x7f');
  struct TCase {
    std::string database;
    std::string message;  // empty: the text the layer raises, whatever the library says
  };
  const TCase cases[] = {
      {"", "No database name given."},
      {folder / "none.sqlite", NotFound(folder / "none.sqlite")},
      {notes, "Cannot open database \"" + notes + "\": the file is not an SQLite database."},
      {damaged, ""},
  };
  // Each database is read twice: SchemaOfDatabase throws, and ReadDatabaseSchema must give the
  // same failure as a result with the same text. So the damaged file, whose text is not fixed
  // here, is still checked for agreement between the two.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.database);
    TStandardOpener opener;
    TDbSession session(TDatabaseConfig{}, opener);
    std::string raised;
    try {
      TModel scratch;
      SchemaOfDatabase(c.database, session, scratch.surface);
      // Reached only when nothing was thrown, which would otherwise leave `raised` empty and pass
      // unnoticed up to the comparisons below.
      ADD_FAILURE() << "read without an error";
    } catch (const EDatabaseError& e) {
      raised = e.what();
    }
    if (!c.message.empty()) {
      EXPECT_EQ(raised, c.message);
    }
    // A new session and a new model keep the second read independent of the failed first one.
    TDbSession fresh(TDatabaseConfig{}, opener);
    TModel scratch;
    const TResultOf<TDatabaseSchema> read = ReadDatabaseSchema(c.database, fresh, scratch.surface);
    EXPECT_TRUE(read.Failed());
    EXPECT_EQ(read.Message(), raised);
    EXPECT_FALSE(read.Message().empty());
    // The value of a failed result can still be read, and it must hold no tables.
    EXPECT_TRUE(read.Value().Schema.Tables.empty());
  }
}

TEST(CreateMissingSqliteDatabase, MakesANewFileOnlyWhereTheNameNamesNothingYet) {
  TempFolder folder;
  const std::string existing = folder / "old.sqlite";
  ExecuteSqlite(existing, "CREATE TABLE t (id INTEGER)");
  TDatabaseConfig config;
  // The path of this entry names a file that does not exist. It shows that a configured name
  // counts as known by the name alone: nothing is created for "Shop", as the check on
  // configured.Path confirms.
  TDatabaseSpec configured;
  configured.Name = "Shop";
  configured.Driver = "sqlite";
  configured.Path = folder / "configured.sqlite";
  config.Databases.push_back(configured);
  TStandardOpener opener;
  TDbSession session(config, opener);
  struct TCase {
    TBuildTarget target;
    std::string database;
  };
  // None of these is an error: the call succeeds, and its empty value says that no file was made.
  // They are another target, an empty name, a configured name, a server address and a file that
  // exists.
  const TCase nothingToMake[] = {
      {TBuildTarget::PostgreSQL, folder / "a.sqlite"},
      {TBuildTarget::SQLite, ""},
      {TBuildTarget::SQLite, "Shop"},
      {TBuildTarget::SQLite, "postgresql://h/db"},
      {TBuildTarget::SQLite, existing},
  };
  for (const TCase& c : nothingToMake) {
    SCOPED_TRACE(c.database);
    const TResultOf<std::string> made = CreateMissingSqliteDatabase(c.target, c.database, session);
    EXPECT_TRUE(made.Ok()) << made.Message();
    EXPECT_EQ(made.Value(), "");
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "a.sqlite"));
  EXPECT_FALSE(std::filesystem::exists(configured.Path));

  // A plain path to a missing file in an existing folder is the case that creates one, and the
  // value then carries the line for the user.
  const std::string fresh = folder / "new.sqlite";
  const TResultOf<std::string> made = CreateMissingSqliteDatabase(TBuildTarget::SQLite, fresh, session);
  ASSERT_TRUE(made.Ok()) << made.Message();
  EXPECT_EQ(made.Value(), "New SQLite database created: " + fresh);
  EXPECT_TRUE(NamesDatabase(fresh, session)) << "a file known as SQLite";

  // A missing parent folder is refused instead of created. The message names that folder by its
  // full path, and the value stays empty.
  const std::string missing = folder / "none/new.sqlite";
  const TResultOf<std::string> refused = CreateMissingSqliteDatabase(TBuildTarget::SQLite, missing, session);
  EXPECT_TRUE(refused.Failed());
  EXPECT_EQ(refused.Message(), "Cannot create SQLite database \"" + missing + "\": the folder \"" +
                                   (folder / "none") + "\" does not exist.");
  EXPECT_EQ(refused.Value(), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "none"));
}

}  // namespace
}  // namespace tavix::test
