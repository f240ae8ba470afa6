#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "dbbuild/BuildFixture.h"
#include "dbbuild/CatalogFacts.h"
#include "dbtools/DatabaseConfig.h"
#include "dbtools/DbSession.h"
#include "dbtools/DdlRun.h"
#include "dbtools/DdlScript.h"
#include "dbtools/ReverseEngineer.h"
#include "dbtools/SchemaCheck.h"
#include "dbtools/drivers/StandardOpener.h"

namespace tavix::test {
namespace {

// One kind of database (by its name in the test's name): its build target, its schema in the test data and
// the differences its round trip may make, each with the summary line that names it.
struct TRoundTripKind {
  const char* Name;
  TBuildTarget Target;
  const char* Schema;
  std::vector<TAllowedDifference> Allowed;
};

void PrintTo(const TRoundTripKind& kind, std::ostream* out) { *out << kind.Name; }

const TAllowedDifference kViewSkipped = {"- view customer_orders",
                                         "\"customer_orders\" skipped: a view is not a table."};
// A unique key on a foreign key's columns, and one on a column of its own.
const TAllowedDifference kInvoiceUnique = {"- unique invoice (order_id)",
                                           "Table \"invoice\": its unique key (order_id) is not built again"};
const TAllowedDifference kTagUnique = {"- unique tag (label)",
                                       "Table \"tag\": its unique key (label) is not built again"};

std::vector<TRoundTripKind> Kinds() {
  return {
      {"SQLite", TBuildTarget::SQLite, "roundtrip_sqlite.sql", {kViewSkipped, kInvoiceUnique, kTagUnique}},
      {"PostgreSQL",
       TBuildTarget::PostgreSQL,
       "roundtrip_postgres.sql",
       {kViewSkipped,
        kInvoiceUnique,
        kTagUnique,
        {"- domain stock_code type character varying(12) not null CHECK (((VALUE)::text ~ "
         "'^[A-Z0-9$]+$'::text))",
         "Domain \"stock_code\" is NOT NULL in the database"},
        {"+ domain stock_code type character varying(12) CHECK (((VALUE)::text ~ '^[A-Z0-9$]+$'::text))",
         "Domain \"stock_code\" is NOT NULL in the database"},
        {"- partitioned table reading", "\"reading_2025\" is read as part of its table \"reading\""},
        {"+ table reading", "\"reading_2025\" is read as part of its table \"reading\""},
        {"- partition reading_2025 of reading", "Partition \"reading_2025\" is read as part of its table"},
        {"- partition reading_2026 of reading", "Partition \"reading_2026\" is read as part of its table"}}},
      {"MariaDB", TBuildTarget::MySQL, "roundtrip_mariadb.sql", {kViewSkipped, kInvoiceUnique, kTagUnique}},
  };
}

// Databases of one kind, made empty for the test and read by their own catalogs.
class DatabaseRoundTrip : public BuildSurfaceFixture, public ::testing::WithParamInterface<TRoundTripKind> {
 protected:
  void SetUp() override {
    target_ = GetParam().Target;
    if (target_ == TBuildTarget::SQLite) return;
    const bool pg = target_ == TBuildTarget::PostgreSQL;
    const char* dir = std::getenv(pg ? "TAVIX_PG_DIR" : "TAVIX_MARIADB_DIR");
    std::ifstream in(std::string(dir ? dir : pg ? "" : TAVIX_MARIADB_DIR) + "/port");
    in >> port_;
    if (port_.empty()) GTEST_SKIP() << "run under ctest, which starts the database servers";
    server_ = (pg ? "postgresql://tavix@127.0.0.1:" : "mysql://tavix@127.0.0.1:") + port_ + "/";
  }

  // A new empty database: its address for the program, and its catalog.
  std::string Fresh(const std::string& what, std::unique_ptr<TCatalogSource>& catalog) {
    const std::string name = what + "_" + std::to_string(getpid());
    if (target_ == TBuildTarget::SQLite) {
      const std::string path = folder_ / (name + ".db");
      catalog = SqliteCatalog(path);
      catalog->Execute("PRAGMA user_version = 1");  // a database file with its header written
      return path;
    }
    if (target_ == TBuildTarget::PostgreSQL) {
      IDatabase& admin = session_.Database(server_ + "postgres");
      admin.ExecuteSql("DROP DATABASE IF EXISTS \"" + name + "\"");
      admin.ExecuteSql("CREATE DATABASE \"" + name + "\" TEMPLATE template0");
      catalog = PostgresCatalog(port_, name);
    } else {
      IDatabase& admin = session_.Database(server_);
      admin.ExecuteSql("DROP DATABASE IF EXISTS `" + name + "`");
      admin.ExecuteSql("CREATE DATABASE `" + name + "` CHARACTER SET utf8mb4");
      catalog = MariaDbCatalog(port_, name);
    }
    return server_ + name;
  }

  // Reverse engineers `from` and builds the model into a fresh database; the lines that
  // name what the run could not keep (the summary, and the build's notes after it).
  std::vector<std::string> RoundTrip(const std::string& from, std::unique_ptr<TCatalogSource>& copy,
                                     const TBuildOptions& options = {}) {
    surface.SetMeasureCanvas(&canvas);
    TDbTable table(session_);
    const TReverseSummary summary = ReverseEngineer(from, session_, table, surface);
    std::vector<std::string> lines = summary.Lines();
    script_ = GenerateScript(surface, target_, options, AllNames());
    copyAddress_ = Fresh("rt_copy", copy);
    EXPECT_TRUE(RunAgain().Ok());
    lines.insert(lines.end(), script_.Notes.begin(), script_.Notes.end());
    return lines;
  }

  // The build script of the last round trip, run again on its copy by the program's driver.
  TRunResult RunAgain() {
    TDatabaseExecutor executor(session_.Database(copyAddress_));
    const TRunResult run = RunScript(executor, script_, {});
    EXPECT_TRUE(run.Ok()) << run.Message() << "\n" << script_.Text();
    return run;
  }

  TBuildTarget target_ = TBuildTarget::SQLite;
  TDdlScript script_;
  std::string copyAddress_;
  std::string port_;
  std::string server_;
  TempFolder folder_;
  TStandardOpener opener_;
  TDbSession session_{TDatabaseConfig{}, opener_};
};

// A schema of a dozen tables made in a real database, reverse engineered, and the model
// built into an empty database of the same kind: the two catalogs hold the same tables,
// columns, types, nullability, primary and foreign keys, but for what the summary names.
TEST_P(DatabaseRoundTrip, TheBuiltDatabaseIsTheOneReadFactByFact) {
  std::unique_ptr<TCatalogSource> source;
  const std::string from = Fresh("rt_source", source);
  source->Execute(TestData(GetParam().Schema));
  const TFacts before = source->Facts();
  ASSERT_GE(std::count_if(before.begin(), before.end(),
                          [](const std::string& f) { return f.rfind("table ", 0) == 0; }),
            12);
  std::unique_ptr<TCatalogSource> copy;
  const std::vector<std::string> summary = RoundTrip(from, copy);
  ExpectSameSchema(before, copy->Facts(), summary, GetParam().Allowed);
}

// A build with Drop Table runs again over a copy that holds rows, the children's rows
// referring to their parents': tables go children first, whatever the diagram's order (the
// shop's customer comes before the region it refers to).
TEST_P(DatabaseRoundTrip, ADropTableBuildRunsAgainOverItsRows) {
  std::unique_ptr<TCatalogSource> source;
  const std::string from = Fresh("rt_rows", source);
  source->Execute(TestData(GetParam().Schema));
  std::unique_ptr<TCatalogSource> copy;
  TBuildOptions options;
  options.DropTable = true;
  RoundTrip(from, copy, options);
  copy->Execute(
      "INSERT INTO region VALUES (1, 'north');"
      "INSERT INTO customer (customer_id, company, region_id, active) VALUES (1, 'Hill Farm', 1, true)");
  ASSERT_EQ(copy->Rows("SELECT count(*) FROM customer"), (std::vector<std::vector<std::string>>{{"1"}}));
  EXPECT_TRUE(RunAgain().Ok());
  EXPECT_EQ(copy->Rows("SELECT count(*) FROM customer"), (std::vector<std::vector<std::string>>{{"0"}}));
}

// Names that break a script that pastes them: quotes of each kind, a dot, a statement end
// with a comment, reserved words, blanks, letters outside ASCII, a backslash and names at
// the server's length limit (PostgreSQL keeps 63 bytes, the others 64 characters and more).
std::vector<std::string> HostileNames(TBuildTarget target) {
  std::vector<std::string> names = {"a'b",
                                    "x\"y",
                                    "p.q",
                                    "t; DROP TABLE x; --",
                                    "select",
                                    "order",
                                    "table",
                                    "Order Lines",
                                    "MixedCase",
                                    "\xC3\xBCn\xC3\xAF"
                                    "c\xC3\xB6"
                                    "de",
                                    "back\\slash",
                                    "b`q",
                                    "[br]"};
  names.push_back(std::string(target == TBuildTarget::PostgreSQL ? 63 : 64, 'l'));
  names.push_back(std::string(target == TBuildTarget::PostgreSQL ? 62 : 63, 'l') + "m");
  return names;
}

// The server's own quoting, written here apart from the program's.
std::string Quoted(TBuildTarget target, const std::string& name) {
  const char q = target == TBuildTarget::MySQL ? '`' : '"';
  std::string out(1, q);
  for (char c : name) out += c == q ? std::string(2, q) : std::string(1, c);
  return out + q;
}

// A table per hostile name whose key column has that name too, and a table whose columns,
// named so as well, refer to each of them: names in tables, columns and both ends of
// foreign keys, reverse engineered and built again as they were.
TEST_P(DatabaseRoundTrip, HostileNamesComeBackAsTheyWere) {
  const TBuildTarget t = GetParam().Target;
  const std::string engine = t == TBuildTarget::MySQL ? " ENGINE=InnoDB" : "";
  std::string sql;
  std::string links = "CREATE TABLE " + Quoted(t, "links") + " (id integer NOT NULL PRIMARY KEY";
  std::string keys;
  for (const std::string& name : HostileNames(t)) {
    sql += "CREATE TABLE " + Quoted(t, name) + " (" + Quoted(t, name) + " integer NOT NULL PRIMARY KEY)" +
           engine + ";\n";
    links += ", " + Quoted(t, name) + " integer";
    keys += ", FOREIGN KEY (" + Quoted(t, name) + ") REFERENCES " + Quoted(t, name) + " (" + Quoted(t, name) +
            ")";
  }
  sql += links + keys + ")" + engine + ";\n";
  std::unique_ptr<TCatalogSource> source;
  const std::string from = Fresh("rt_hostile", source);
  source->Execute(sql);
  const TFacts before = source->Facts();
  ASSERT_TRUE(
      before.count("foreign key links (t; DROP TABLE x; --) references t; DROP TABLE x; -- "
                   "(t; DROP TABLE x; --)"))
      << sql;
  std::unique_ptr<TCatalogSource> copy;
  const std::vector<std::string> summary = RoundTrip(from, copy);
  ExpectSameSchema(before, copy->Facts(), summary, {});
}

// Keywords of each server as table and column names (MediaWiki's collation table), the
// server's own types, and on SQLite the declared types as written and key columns that take
// nulls: INT PRIMARY KEY is no rowid, so it keeps a text key and a null one.
TEST_P(DatabaseRoundTrip, KeywordsTypesAndNullableKeysComeBackAsTheyWere) {
  const TBuildTarget t = GetParam().Target;
  std::string sql;
  if (t == TBuildTarget::SQLite)
    sql =
        "CREATE TABLE item (code INT PRIMARY KEY, label NVARCHAR(10), kind CHAR, size INTEGER UNSIGNED);"
        "CREATE TABLE page (title TEXT, ns INTEGER, touched BINARY(14), PRIMARY KEY (title, ns));"
        "CREATE TABLE \"collation\" (cl_from INTEGER PRIMARY KEY, cl_to VARBINARY(255) NOT NULL);"
        "CREATE TABLE revision (rev_id INT, rev_title TEXT, rev_ns INTEGER, PRIMARY KEY (rev_id, rev_title, "
        "rev_ns), FOREIGN KEY (rev_title, rev_ns) REFERENCES page (title, ns));";
  else if (t == TBuildTarget::PostgreSQL)
    sql =
        "CREATE TYPE mood AS ENUM ('sad', 'ok');"
        "CREATE TABLE \"collation\" (\"collation\" integer PRIMARY KEY, \"current_catalog\" text, "
        "\"current_role\" text, \"current_schema\" text, \"time\" tsvector, pt point, flags bit(8), "
        "r int4range, o oid, n name, at time(3) with time zone, d double precision, b bigint, "
        "ts timestamptz, m mood);";
  else
    sql =
        "CREATE TABLE `collation` (`collation` int PRIMARY KEY, `current_role` text, d double unsigned, "
        "p decimal(10,2) unsigned, v nvarchar(10), e enum('sad','ok'), b bigint unsigned) ENGINE=InnoDB;";
  std::unique_ptr<TCatalogSource> source;
  const std::string from = Fresh("rt_words", source);
  source->Execute(sql);
  const TFacts before = source->Facts();
  std::unique_ptr<TCatalogSource> copy;
  const std::vector<std::string> summary = RoundTrip(from, copy);
  ExpectSameSchema(before, copy->Facts(), summary, {});
  for (const std::string& line : summary) EXPECT_EQ(line.find("is not known to"), std::string::npos) << line;
  // The consistency check knows every type the reverse wrote, also by this target alone.
  TCheckOptions ownTarget;
  ownTarget.Target = t;
  ownTarget.TypesOfTarget = true;
  for (const TCheckOptions& options : {TCheckOptions{}, ownTarget})
    for (const TCheckFinding& f : CheckModel(surface, options)) ADD_FAILURE() << f.Message;
  if (t != TBuildTarget::SQLite) return;
  copy->Execute(
      "INSERT INTO item (code) VALUES ('A-1'); INSERT INTO item (code) VALUES (NULL);"
      "INSERT INTO page (title, ns) VALUES (NULL, NULL)");
  EXPECT_EQ(copy->Rows("SELECT typeof(code) FROM item ORDER BY rowid"),
            (std::vector<std::vector<std::string>>{{"text"}, {"null"}}));
  EXPECT_EQ(copy->Rows("SELECT count(*) FROM page WHERE title IS NULL AND ns IS NULL"),
            (std::vector<std::vector<std::string>>{{"1"}}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DatabaseRoundTrip, ::testing::ValuesIn(Kinds()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tavix::test
