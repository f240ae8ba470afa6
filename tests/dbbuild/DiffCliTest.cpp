#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "dbbuild/BuildFixture.h"
#include "dbbuild/EvolveFixture.h"
#include "diagramfile/ErFile.h"

// tavix-cli diff between diagram files and databases; runs tavix-cli, built with the windows.
namespace tavix::test {
namespace {

// Binary mode keeps the bytes as they are, which the comparison with the README needs. A file that
// cannot be opened reads as an empty string.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The changes the README's example shows.
void ChangeForTheReadme(TModel& m) {
  // Each name must match the name of a case exactly, as one that matches none is passed over
  // without an error. The changes pile up on one model in the order of this list, not in that of
  // ChangeCases().
  for (const char* name : {"RenameColumn", "NarrowType", "AddForeignKey", "AddTable", "ChangeDomain", "PrimaryKey"})
    for (const TChangeCase& c : ChangeCases())
      if (std::string(c.name) == name) c.change(m);
}

class DiffCliTest : public SurfaceFixture {
 protected:
  // A failed ASSERT_TRUE returns from Save only, so SetUp still goes on to the next diagram.
  void Save(const std::string& name, const std::function<void(TModel&)>& change) {
    TModel m;
    m.surface.SetSize(800, 600);
    BuildBaseModel(m);
    change(m);
    ASSERT_TRUE(SaveDiagramFile(m.surface, folder / name, false).Ok());
  }
  void SetUp() override {
    Save("shop.ERD", [](TModel&) {});
    Save("shop-2.ERD", ChangeForTheReadme);
    // Memo has no relation in the base model, so deleting it makes one difference and touches no
    // other table.
    Save("no-memo.ERD", [](TModel& m) { m.surface.DeleteEntity(m.surface.Entities.IndexOf("Memo")); });
  }
  // The cd lets args name files without a path. args reaches the shell unquoted, so spaces
  // separate arguments. system() returns a wait status, not the exit code (on Linux, exit code 2
  // arrives as 512), hence the macros; -1 means that the shell did not exit normally.
  int Run(const std::string& args) {
    const std::string command =
        "cd '" + folder.Path() + "' && '" TAVIX_CLI "' " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    out = Read(folder / "out.txt");
    err = Read(folder / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs an SQL script file on an SQLite database; the error, or empty.
  static std::string RunSqlite(const std::string& db, const std::string& script) {
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    char* message = nullptr;
    const int rc = sqlite3_exec(handle, script.c_str(), nullptr, nullptr, &message);
    // The message is copied before sqlite3_free releases it. An error without a message becomes
    // "failed", because an empty string would mean success.
    std::string error = rc == SQLITE_OK ? "" : (message != nullptr ? message : "failed");
    sqlite3_free(message);
    sqlite3_close(handle);
    return error;
  }
  // Gives -1 when the query cannot be prepared or yields no row, so a broken query is not taken
  // for a count of 0.
  static int Count(const std::string& db, const std::string& query) {
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(handle, query.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(handle);
    return n;
  }

  TempFolder folder;
  std::string out, err;
};

TEST_F(DiffCliTest, TextListsTheDifferences) {
  ASSERT_EQ(Run("diff shop.ERD shop-2.ERD --rename Customer.Name=FullName"), 0) << err;
  // Memo.Tag is listed although only its domain Code was changed, since the new type reaches the
  // column. Memo.CustomerId comes with the new relation. Line moves into the key with the same
  // type and nullability, so it shows in the key's line alone.
  EXPECT_EQ(out,
            "Column renamed: Customer.Name to FullName\n"
            "Column type changed: Customer.Fax VarChar(20) to VarChar(10) (narrowing)\n"
            "Column type changed: Memo.Tag Code = VarChar(8) to Code = VarChar(16)\n"
            "Column added: Memo.CustomerId Integer null\n"
            "Primary key changed: Memo (MemoId) to (MemoId, Line)\n"
            "Foreign key added: Memo (CustomerId) references Customer (CustomerId)\n"
            "Table added: Invoice\n"
            "Domain changed: Code VarChar(8) to VarChar(16)\n");
  ASSERT_EQ(Run("diff shop.ERD shop.ERD"), 0) << err;
  EXPECT_EQ(out, "No differences.\n");
}

// The README's example is this command's output, to the byte.
TEST_F(DiffCliTest, JsonIsTheReadmesExample) {
  const std::string readme = Read(std::string(TAVIX_DBBUILD_EXPECTED) + "/../../../README.md");
  // Used twice: without its first word as the arguments of Run, and whole as the text to find in
  // the README.
  const std::string command = "tavix-cli diff shop.ERD shop-2.ERD --target PostgreSQL --format json --rename Customer.Name=FullName";
  ASSERT_EQ(Run(command.substr(std::string("tavix-cli ").size())), 0) << err;
  const auto at = readme.find("    $ " + command + "\n");
  ASSERT_NE(at, std::string::npos) << "the README shows no example of: " << command << "\nwhich prints:\n" << out;
  std::string shown;
  std::istringstream lines(readme.substr(at));
  std::string line;
  // Skips the command line itself. The loop then takes the lines indented by four spaces, without
  // the indent, and stops at the first other line, so an empty line would end the example early.
  std::getline(lines, line);
  while (std::getline(lines, line) && line.rfind("    ", 0) == 0) shown += line.substr(4) + "\n";
  EXPECT_EQ(out, shown);
}

// diff DATABASE MODEL.ERD writes the script that brings the database to the model; applied,
// the database and the model have no differences left, and the rows are kept.
TEST_F(DiffCliTest, ASqliteDatabaseIsMigratedToTheModel) {
  ASSERT_EQ(Run("build shop.ERD shop.db --target SQLite --destination ."), 0) << err;
  // The values fit the new model: '12345' is within the 10 characters Fax is narrowed to, and Line
  // has a value before it joins the primary key.
  ASSERT_EQ(RunSqlite(folder / "shop.db",
                      "INSERT INTO Customer (CustomerId, Name, Fax) VALUES (1, 'Ann', '12345');"
                      "INSERT INTO Memo (MemoId, Line, Body, Tag) VALUES (7, 1, 'text', 'abc');"),
            "");
  // Narrowing Fax counts as destructive, so the script needs --allow-drop to carry it out. The
  // last argument is the file that receives the script.
  ASSERT_EQ(Run("diff shop.db shop-2.ERD --rename Customer.Name=FullName --allow-drop migrate.sql"), 0) << err;
  const std::string script = Read(folder / "migrate.sql");
  EXPECT_EQ(script.rfind("-- Migration for SQLite written by Tavix\n", 0), 0u) << script;
  ASSERT_EQ(RunSqlite(folder / "shop.db", script), "") << script;
  // No --rename this time, as the column is already called FullName. From a database the command
  // writes a script unless text is asked for.
  ASSERT_EQ(Run("diff shop.db shop-2.ERD --format text"), 0) << err;
  EXPECT_EQ(out, "No differences.\n");
  EXPECT_EQ(Count(folder / "shop.db", "SELECT count(*) FROM Customer WHERE FullName = 'Ann' AND Fax = '12345'"), 1);
  EXPECT_EQ(Count(folder / "shop.db", "SELECT count(*) FROM Memo WHERE MemoId = 7 AND Body = 'text' AND Tag = 'abc'"), 1);
}

// The script's folder is checked first: a build that cannot write its script makes no new
// database file.
TEST_F(DiffCliTest, ABuildWhoseScriptCannotBeWrittenMakesNoDatabase) {
  const struct {
    const char* destination;
    const char* cause;
  } cases[] = {{"MISSING/", "No such file or directory"}, {"shop.ERD", "Not a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    EXPECT_EQ(Run(std::string("build shop.ERD new.db --target SQLite --destination ") + c.destination), 1);
    EXPECT_EQ(err, std::string("tavix-cli: Cannot write \"") + c.destination + (c.destination[7] == '/' ? "" : "/") +
                       "new.sql\": " + c.cause + ".\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "new.db"));
  }
}

// Without --allow-drop a destructive step is a comment, and standard error says so.
TEST_F(DiffCliTest, DestructiveStepsNeedAllowDrop) {
  ASSERT_EQ(Run("build shop.ERD shop.db --target SQLite --destination ."), 0) << err;
  ASSERT_EQ(Run("diff shop.db no-memo.ERD"), 0) << err;
  EXPECT_NE(out.find("-- Destructive: drops table \"Memo\" and its rows.\n-- DROP TABLE Memo;\n"), std::string::npos) << out;
  EXPECT_NE(err.find("1 destructive statements left out of the script"), std::string::npos) << err;
  ASSERT_EQ(RunSqlite(folder / "shop.db", out), "");
  EXPECT_EQ(Count(folder / "shop.db", "SELECT count(*) FROM sqlite_master WHERE name = 'Memo'"), 1);
  ASSERT_EQ(Run("diff shop.db no-memo.ERD --allow-drop"), 0) << err;
  EXPECT_NE(out.find("-- Destructive: drops table \"Memo\" and its rows.\n; DROP TABLE Memo\n"),
            std::string::npos)
      << out;
  ASSERT_EQ(RunSqlite(folder / "shop.db", out), "");
  EXPECT_EQ(Count(folder / "shop.db", "SELECT count(*) FROM sqlite_master WHERE name = 'Memo'"), 0);
}

// A PostgreSQL address is read as the database it names.
TEST_F(DiffCliTest, AnAddressIsReadAsItsDatabase) {
  const char* dir = std::getenv("TAVIX_PG_DIR");
  // Without the variable the path is just /port. If the file cannot be read, port stays empty and
  // the test is skipped.
  std::ifstream in(std::string(dir ? dir : "") + "/port");
  std::string port;
  in >> port;
  if (port.empty()) GTEST_SKIP() << "run under ctest, which starts the database servers";
  // The process id keeps test processes that share a server off each other's database.
  const std::string name = "diffcli_" + std::to_string(getpid());
  const std::string server = "postgresql://tavix@127.0.0.1:" + port + "/";
  const std::string psql = "psql -q -X '" + server + "postgres' -c ";
  // Two -c options, because psql runs the statements of a single -c string as one transaction, and
  // PostgreSQL refuses DROP DATABASE and CREATE DATABASE inside one.
  ASSERT_EQ(std::system((psql + "'DROP DATABASE IF EXISTS \"" + name + "\"' -c 'CREATE DATABASE \"" + name + "\"' >/dev/null").c_str()), 0);
  ASSERT_EQ(Run("build shop.ERD " + server + name + " --target PostgreSQL --destination ."), 0) << err;
  ASSERT_EQ(Run("diff " + server + name + " shop.ERD"), 0) << err;
  EXPECT_NE(out.find("-- Migration for PostgreSQL written by Tavix\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("ALTER"), std::string::npos) << out;
  ASSERT_EQ(Run("diff " + server + name + " no-memo.ERD --format text"), 0) << err;
  EXPECT_EQ(out, "Table dropped: Memo\n");
}

// A PostgreSQL server for tavix-cli and psql: fresh databases, scripts run as psql runs them.
class PgDiffCliTest : public DiffCliTest {
 protected:
  void SetUp() override {
    DiffCliTest::SetUp();
    const char* dir = std::getenv("TAVIX_PG_DIR");
    std::ifstream in(std::string(dir ? dir : "") + "/port");
    std::string port;
    in >> port;
    if (port.empty()) GTEST_SKIP() << "run under ctest, which starts the database servers";
    server = "postgresql://tavix@127.0.0.1:" + port + "/";
  }
  // A new empty database; its name.
  std::string Fresh(const std::string& what) {
    const std::string name = "diffcli_" + what + "_" + std::to_string(getpid());
    EXPECT_EQ(std::system((Psql("postgres") + " -c 'DROP DATABASE IF EXISTS \"" + name +
                           "\"' -c 'CREATE DATABASE \"" + name + "\"' >/dev/null 2>&1")
                              .c_str()),
              0);
    return name;
  }
  std::string Psql(const std::string& db) const {
    return "psql -q -X -v ON_ERROR_STOP=1 '" + server + db + "'";
  }
  // Runs SQL text as a script file with psql -f; whether every statement ran.
  bool RunScript(const std::string& db, const std::string& sql) {
    std::ofstream(folder / "script.sql") << sql;
    return std::system((Psql(db) + " -f '" + (folder / "script.sql") + "' >/dev/null 2>psql.txt").c_str()) ==
           0;
  }
  // One query's rows, a line each.
  std::string Query(const std::string& db, const std::string& sql) {
    std::ofstream(folder / "query.sql") << sql;
    EXPECT_EQ(
        std::system(
            (Psql(db) + " -At -f '" + (folder / "query.sql") + "' >'" + (folder / "rows.txt") + "'").c_str()),
        0);
    return Read(folder / "rows.txt");
  }

  std::string server;
};

// PostgreSQL schemas that the reverse engineered model must hold as the database has them:
// compared with that model, and with a database built from it, the database shows no
// difference, and the migration has nothing to do.
struct TPgSchemaCase {
  const char* name;
  const char* sql;
  const char* copySetup;            // run on the database the model is built into, first
  std::vector<std::string> tables;  // of public in the database built from the model
  const char* reverseSays;          // a line of the reverse's standard error, or nothing
};

TEST_F(PgDiffCliTest, APostgresDatabaseIsItsOwnReverseEngineeredModel) {
  const TPgSchemaCase cases[] = {
      {"letter_case",
       "CREATE TABLE \"AbC\" (id integer PRIMARY KEY, note text);"
       "CREATE TABLE abc (id integer PRIMARY KEY, \"AbC_id\" integer REFERENCES \"AbC\");"
       "CREATE TABLE abc_2 (id integer PRIMARY KEY);",
       "",
       {"AbC", "abc", "abc_2"},
       "tavix-cli: Tables \"AbC\" and \"abc\" differ only in letter case, which entity names do not tell "
       "apart: "
       "their entities are \"AbC_1\" and \"abc_3\", each with its table's own name.\n"},
      // The child's columns in another order than the key's (AdventureWorks' order details).
      {"key_order",
       "CREATE TABLE offer_product (specialofferid integer, productid integer,"
       " PRIMARY KEY (specialofferid, productid));"
       "CREATE TABLE order_detail (id integer PRIMARY KEY, productid integer NOT NULL, specialofferid "
       "integer NOT NULL,"
       " CONSTRAINT fk_detail_offer FOREIGN KEY (specialofferid, productid)"
       " REFERENCES offer_product (specialofferid, productid));",
       "",
       {"offer_product", "order_detail"},
       nullptr},
      // A foreign key naming the parent's key columns in another order than the key.
      {"reference_order",
       "CREATE TABLE offer_product (specialofferid integer, productid integer,"
       " PRIMARY KEY (specialofferid, productid));"
       "CREATE TABLE order_detail (id integer PRIMARY KEY, specialofferid integer NOT NULL, productid "
       "integer NOT NULL,"
       " CONSTRAINT fk_detail_offer FOREIGN KEY (productid, specialofferid)"
       " REFERENCES offer_product (productid, specialofferid));",
       "",
       {"offer_product", "order_detail"},
       nullptr},
      // The key is carried down a chain of primary relations, in schemas of their own.
      {"key_chain",
       "CREATE SCHEMA sales; CREATE SCHEMA production;"
       "CREATE TABLE production.product (productid integer PRIMARY KEY, name text);"
       "CREATE TABLE sales.specialoffer (specialofferid integer PRIMARY KEY, description text);"
       "CREATE TABLE sales.specialofferproduct (specialofferid integer NOT NULL REFERENCES "
       "sales.specialoffer,"
       " productid integer NOT NULL REFERENCES production.product, PRIMARY KEY (specialofferid, productid));"
       "CREATE TABLE sales.salesorderheader (salesorderid integer PRIMARY KEY);"
       "CREATE TABLE sales.salesorderdetail (salesorderid integer NOT NULL REFERENCES sales.salesorderheader,"
       " salesorderdetailid integer NOT NULL, orderqty smallint, productid integer NOT NULL,"
       " specialofferid integer NOT NULL, PRIMARY KEY (salesorderid, salesorderdetailid),"
       " CONSTRAINT fk_detail_offer FOREIGN KEY (specialofferid, productid)"
       " REFERENCES sales.specialofferproduct (specialofferid, productid));",
       "",
       {},
       nullptr},
      // What extensions own (earthdistance's earth domain, cube's type) is theirs; a domain of
      // a schema of its own is named in it.
      {"extensions",
       "CREATE EXTENSION cube; CREATE EXTENSION earthdistance; CREATE SCHEMA sales;"
       "CREATE DOMAIN sales.code AS varchar(8) CHECK (VALUE <> '');"
       "CREATE TABLE place (id integer PRIMARY KEY, at earth, box cube, c sales.code);"
       "CREATE TABLE sales.item (id integer PRIMARY KEY, c sales.code);",
       "CREATE EXTENSION cube; CREATE EXTENSION earthdistance;",
       {"place"},
       "tavix-cli: Extensions \"cube\" and \"earthdistance\" left out with what they own: a database built "
       "from "
       "the model needs CREATE EXTENSION first.\n"},
  };
  for (const TPgSchemaCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = Fresh(c.name);
    const std::string copy = Fresh(std::string(c.name) + "_copy");
    ASSERT_TRUE(RunScript(source, c.sql)) << Read(folder / "psql.txt");
    ASSERT_TRUE(RunScript(copy, c.copySetup)) << Read(folder / "psql.txt");
    ASSERT_EQ(Run("reverse " + server + source + " model.ERD"), 0) << err;
    if (c.reverseSays != nullptr) {
      EXPECT_NE(err.find(c.reverseSays), std::string::npos) << err;
    }
    ASSERT_EQ(Run("diff " + server + source + " model.ERD --format text"), 0) << err;
    EXPECT_EQ(out, "No differences.\n");
    ASSERT_EQ(Run("diff " + server + source + " model.ERD"), 0) << err;
    EXPECT_NE(out.find("-- Nothing to change.\n"), std::string::npos) << out;
    ASSERT_EQ(Run("build model.ERD " + server + copy + " --target PostgreSQL --destination ."), 0) << err;
    ASSERT_EQ(Run("diff " + server + source + " " + server + copy + " --format text"), 0) << err;
    EXPECT_EQ(out, "No differences.\n");
    std::string tables;
    for (const auto& t : c.tables) tables += t + "\n";
    EXPECT_EQ(
        Query(copy,
              "SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY tablename COLLATE \"C\""),
        tables);
  }
}

// A migration names a domain of another schema part by part, run by psql as a script, and
// leaves the domains of extensions alone: the model's domain changes type, and a domain of
// the database that the model does not hold goes.
TEST_F(PgDiffCliTest, AMigrationNamesQualifiedDomainsPartByPart) {
  const std::string db = Fresh("domains");
  ASSERT_TRUE(RunScript(db,
                        "CREATE EXTENSION cube; CREATE EXTENSION earthdistance; CREATE SCHEMA sales;"
                        "CREATE DOMAIN sales.code AS varchar(8); CREATE DOMAIN sales.gone AS integer;"
                        "CREATE TABLE sales.item (id integer PRIMARY KEY, c sales.code);"
                        "INSERT INTO sales.item VALUES (1, 'abc');"))
      << Read(folder / "psql.txt");
  TModel m;
  auto code = std::make_unique<TDomain>();
  code->SetName("sales.code");
  code->SetDataType("VarChar(16)");
  m.surface.AddDomain(std::move(code));
  TEntity* item = m.Entity("sales.item");
  TModel::Key(item, "id", "Integer");
  TModel::Column(item, "c", "sales.code");
  ASSERT_TRUE(SaveDiagramFile(m.surface, folder / "items.ERD", false).Ok());

  ASSERT_EQ(Run("diff " + server + db + " items.ERD --allow-drop migrate.sql"), 0) << err;
  const std::string script = Read(folder / "migrate.sql");
  EXPECT_NE(script.find("DROP DOMAIN sales.tavix_old_code;"), std::string::npos) << script;
  EXPECT_NE(script.find("DROP DOMAIN sales.gone;"), std::string::npos) << script;
  EXPECT_EQ(script.find("earth"), std::string::npos) << script;
  ASSERT_TRUE(RunScript(db, script)) << Read(folder / "psql.txt") << script;
  ASSERT_EQ(Run("diff " + server + db + " items.ERD --format text"), 0) << err;
  EXPECT_EQ(out, "No differences.\n");
  EXPECT_EQ(Query(db, "SELECT c FROM sales.item"), "abc\n");
  EXPECT_EQ(Query(db, "SELECT count(*) FROM pg_type WHERE typname IN ('earth', 'cube')"), "2\n");
}

// Status 2 answers arguments that do not fit, such as a single file, an unknown format, a rename
// without an equals sign or SQL between two diagrams with no target. Status 1 answers an input
// that is missing. The last row shows that two diagrams with a target succeed.
TEST_F(DiffCliTest, UsageAndFailures) {
  const struct {
    const char* args;
    int status;
  } cases[] = {
      {"diff shop.ERD", 2},
      {"diff shop.ERD shop-2.ERD --format sql", 2},
      {"diff shop.ERD shop-2.ERD --format xml", 2},
      {"diff shop.ERD shop-2.ERD --rename plain", 2},
      {"diff shop.ERD shop-2.ERD --target Paradox --format sql", 2},
      {"diff shop.ERD shop-2.ERD a b", 2},
      {"diff shop.ERD missing.ERD", 1},
      {"diff shop.ERD missing.db --target SQLite", 1},
      {"diff shop.ERD shop-2.ERD --target MySQL", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.args), c.status) << c.args << "\n" << out << err;
}

}  // namespace
}  // namespace tavix::test
