/*
 * Checks how a diagram becomes a database build script for a range of SQL dialects. The
 * fixture-based tests fill the shared diagram with entities, keys, relations and domains, then
 * pass it with a target, options and a selection of names to GenerateScript, which returns a
 * TDdlScript: Statements to run, in order, and Notes on what was renamed, replaced or left out.
 * The dialect tests skip the diagram and call quoting, type parsing and type mapping directly with
 * tables of cases. The last tests look below the script, at PlanBuild's columns and foreign keys
 * and at the name allocator TUniqueNames. A model has to be complete before the script is
 * generated, since the result reflects the diagram at that moment.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "dbbuild/BuildFixture.h"
#include "dbtools/DdlModel.h"
#include "dbtools/DdlScript.h"

namespace tavix::test {
namespace {

// A file that cannot be opened inserts no characters, so the result is an empty string instead of
// an error; the caller has to test for that before comparing.
std::string Expected(const std::string& target) {
  // Binary mode keeps line endings as they are on disk, so the comparison is byte for byte on
  // platforms that would otherwise translate them.
  std::ifstream in(std::string(TAVIX_DBBUILD_EXPECTED) + "/" + target + ".sql", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Matches a substring within one line, so a test can quote just the telling part of a note. An
// empty list gives false.
bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// GoogleTest constructs a new fixture object for each test, so entities and domains added to the
// diagram by one test do not reach the next.
class ScriptTest : public BuildFixture {
 protected:
  // Reads the diagram afresh on each call, which lets a test change the model and generate again.
  // The selection is fixed to AllNames(); a test that needs a narrower one calls GenerateScript
  // itself.
  TDdlScript Script(TBuildTarget target, const TBuildOptions& options = {}) {
    return GenerateScript(diagram, target, options, AllNames());
  }
};

// The whole script of every SQL target for the chain model, with the default options
// (Create Table, both indexes, Create Domain where the target has domains).
TEST_F(ScriptTest, EverySqlTargetWritesItsDialect) {
  BuildChainModel();
  for (const auto& t : BuildTargets()) {
    // Dbase and Paradox are file targets without a script, so there is no expected text for them.
    if (!t.Sql) continue;
    SCOPED_TRACE(t.Name);
    const TDdlScript s = Script(t.Target);
    const std::string expected = Expected(t.Name);
    // Stops the test when the expected file is missing or empty, so that the cause shows up here
    // and not as a long text difference below.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(s.Text(), expected);
    // The self-relation's copies cannot share the key columns' names.
    EXPECT_TRUE(Contains(s.Notes, "Column \"Id\" of table \"Order\" is built as \"Id_2\""));
  }
}

TEST_F(ScriptTest, FileTargetsWriteNoScript) {
  BuildChainModel();
  // File targets are not an error: the script comes back without statements, and a single note
  // takes their place.
  for (TBuildTarget t : {TBuildTarget::Dbase, TBuildTarget::Paradox}) {
    const TDdlScript s = Script(t);
    EXPECT_TRUE(s.Statements.empty());
    ASSERT_EQ(s.Notes.size(), 1u);
  }
}

// One quoting case, shared by the tests of plain names and of table names, which differ in the
// TDialect method they call.
struct QuoteCase {
  TBuildTarget Target;
  const char* Name;
  // The exact text for the script, with the dialect's quote marks included and any closing mark
  // inside the name doubled.
  const char* Written;
};

// Quoting depends on reserved words, allowed characters and case. A closing mark within a name is
// doubled so that it cannot end the name: a]b becomes [a]]b] on SQL Server and a`b becomes `a``b`
// on MySQL, while a double quote inside backticks stays single.
TEST(DialectTest, QuotesNamesByEachDialectsRule) {
  // The same name can differ by target: _tmp is quoted for InterBase but not for SQL Server.
  // PostgreSQL folds unquoted names to lower case, so Customer needs quotes there and customer
  // does not. The MySQL rows show even a plain name in backticks.
  const QuoteCase cases[] = {
      {TBuildTarget::InterBase4, "Customer", "Customer"},
      {TBuildTarget::InterBase4, "Order", "\"Order\""},
      {TBuildTarget::InterBase4, "_tmp", "\"_tmp\""},
      {TBuildTarget::InterBase4, "Say \"hi\"", "\"Say \"\"hi\"\"\""},
      {TBuildTarget::Oracle7, "Rowid", "\"Rowid\""},
      {TBuildTarget::Oracle7, "Number", "\"Number\""},
      {TBuildTarget::SqlServer4, "Unit Price ($)", "[Unit Price ($)]"},
      {TBuildTarget::SqlServer4, "a]b", "[a]]b]"},
      {TBuildTarget::SqlServer4, "_tmp", "_tmp"},
      {TBuildTarget::SqlServer4, "Identity", "[Identity]"},
      {TBuildTarget::Sybase4, "select", "\"select\""},
      {TBuildTarget::PostgreSQL, "customer", "customer"},
      {TBuildTarget::PostgreSQL, "Customer", "\"Customer\""},
      {TBuildTarget::PostgreSQL, "limit", "\"limit\""},
      {TBuildTarget::SQLite, "Customer", "Customer"},
      {TBuildTarget::SQLite, "2nd", "\"2nd\""},
      {TBuildTarget::SQLite, "Pragma", "\"Pragma\""},
      {TBuildTarget::Watcom4, "Käse", "\"Käse\""},
      {TBuildTarget::MySQL, "Customer", "`Customer`"},
      {TBuildTarget::MySQL, "a`b", "`a``b`"},
      {TBuildTarget::MySQL, "x'); DROP TABLE t; --", "`x'); DROP TABLE t; --`"},
      {TBuildTarget::MySQL, "x\"y", "`x\"y`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(TargetInfo(c.Target).Name) + " " + c.Name);
    EXPECT_EQ(TDialect(c.Target).Name(c.Name), c.Written);
  }
}

// On PostgreSQL one dot splits the text into schema and table, and each half is quoted by its own
// need: Sales.Order Lines gives "Sales"."Order Lines". On SQLite and InterBase the dot is just a
// character that forces quotes round the whole name.
TEST(DialectTest, TableNamesPlaceTablesInTheirSchemaOnPostgresOnly) {
  // Text that does not split into exactly two non-empty parts is taken as one name: a.b.c and .q
  // are quoted whole. Parts that are already quoted may hold dots and doubled quotes, so the split
  // has to skip dots inside quotes.
  const QuoteCase cases[] = {
      {TBuildTarget::PostgreSQL, "p.q", "p.q"},
      {TBuildTarget::PostgreSQL, "public.\"p.q\"", "public.\"p.q\""},
      {TBuildTarget::PostgreSQL, "Sales.Order Lines", "\"Sales\".\"Order Lines\""},
      {TBuildTarget::PostgreSQL, "\"we\"\"ird\".\"it's \"\"odd\"\"\"", "\"we\"\"ird\".\"it's \"\"odd\"\"\""},
      {TBuildTarget::PostgreSQL, "Order Lines", "\"Order Lines\""},
      {TBuildTarget::PostgreSQL, "a.b.c", "\"a.b.c\""},
      {TBuildTarget::PostgreSQL, ".q", "\".q\""},
      {TBuildTarget::SQLite, "p.q", "\"p.q\""},
      {TBuildTarget::InterBase4, "p.q", "\"p.q\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(TargetInfo(c.Target).Name) + " " + c.Name);
    EXPECT_EQ(TDialect(c.Target).TableName(c.Name), c.Written);
  }
}

// Two tables whose names both contain p.q must stay apart: one is table q in schema p, the other a
// table named p.q in schema public.
TEST_F(ScriptTest, PostgresBuildsSchemaTablesInTheirSchema) {
  TEntity* inSchema = Entity("p.q");
  Key(inSchema, "Id");
  inSchema->ChangeColumnType(true, 0, "Integer");
  TEntity* dotted = Entity("public.\"p.q\"");
  Key(dotted, "Id");
  dotted->ChangeColumnType(true, 0, "Integer");
  // The relation makes p.q the parent. Its Id is copied into the child, where that name is taken,
  // so the copy becomes Id_2; it lies outside the key and accepts nulls.
  Relate(inSchema, dotted);
  TBuildOptions o;
  o.DropTable = true;
  const TDdlScript script = GenerateScript(diagram, TBuildTarget::PostgreSQL, o, AllNames());
  // Drops come first, child before parent, then the schema, the tables, the indexes and last the
  // foreign key. The schema must exist before its table, and a CREATE SCHEMA is written for p but
  // not for public. Index names put XPK or XIF1 before the table name as the model has it, so the
  // quotes in public."p.q" are doubled inside the index name.
  const std::vector<std::string> expected = {
      "DROP TABLE IF EXISTS public.\"p.q\" CASCADE",
      "DROP TABLE IF EXISTS p.q CASCADE",
      "CREATE SCHEMA IF NOT EXISTS p",
      "CREATE TABLE p.q (\n  \"Id\" INTEGER NOT NULL,\n  PRIMARY KEY (\"Id\")\n)",
      "CREATE TABLE public.\"p.q\" (\n  \"Id\" INTEGER NOT NULL,\n  \"Id_2\" INTEGER,\n  PRIMARY KEY "
      "(\"Id\")\n)",
      "CREATE UNIQUE INDEX \"XPKp.q\" ON p.q (\"Id\")",
      "CREATE UNIQUE INDEX \"XPKpublic.\"\"p.q\"\"\" ON public.\"p.q\" (\"Id\")",
      "CREATE INDEX \"XIF1public.\"\"p.q\"\"\" ON public.\"p.q\" (\"Id_2\")",
      "ALTER TABLE public.\"p.q\" ADD FOREIGN KEY (\"Id_2\") REFERENCES p.q (\"Id\")",
  };
  EXPECT_EQ(script.Statements, expected);
}

// One type mapping: the text in the model and the text the target should receive for it.
struct TypeCase {
  TBuildTarget Target;
  const char* ModelType;
  const char* Written;  // empty: cannot be mapped
};

// Parses the model's text first and then maps the parts, so case and spacing are normalised on the
// way: " Numeric ( 8 , 2 ) " comes out as NUMERIC(8,2).
TEST(DialectTest, MapsTheCommonTypesAndKeepsNativeOnes) {
  // The same word can need different types: Real is REAL on PostgreSQL but FLOAT on MySQL, where
  // Float becomes DOUBLE. A missing length is filled in for InterBase char, giving CHAR(1), and
  // left open for PostgreSQL VARCHAR, but VarChar without one has no mapping on MySQL or Oracle.
  // Arguments the type cannot take, as in Int4(5) or Char(1,2), also give an empty result.
  const TypeCase cases[] = {
      {TBuildTarget::InterBase4, "Char(10)", "CHAR(10)"},
      {TBuildTarget::InterBase4, "char", "CHAR(1)"},
      {TBuildTarget::InterBase4, "Boolean", "SMALLINT"},
      {TBuildTarget::InterBase4, "Text", "BLOB SUB_TYPE 1"},
      {TBuildTarget::InterBase4, "Byte(16)", "CHAR(16) CHARACTER SET OCTETS"},
      {TBuildTarget::Oracle7, "VarChar(30)", "VARCHAR2(30)"},
      {TBuildTarget::Oracle7, "Decimal(20,4)", "NUMBER(20,4)"},
      {TBuildTarget::Oracle7, "DateTime", "DATE"},
      {TBuildTarget::Oracle7, "Blob", "LONG RAW"},
      {TBuildTarget::Oracle7, "varchar2(12)", "VARCHAR2(12)"},
      {TBuildTarget::SqlBase, "Money", "DECIMAL(15,4)"},
      {TBuildTarget::SqlServer4, "Money", "MONEY"},
      {TBuildTarget::SqlServer4, "Boolean", "BIT"},
      {TBuildTarget::SqlServer4, "Byte", "BINARY(1)"},
      {TBuildTarget::SqlServer4, "tinyint", "TINYINT"},
      {TBuildTarget::Sybase4, "Time", "DATETIME"},
      {TBuildTarget::Watcom4, "Float", "DOUBLE"},
      {TBuildTarget::Watcom4, "Blob", "LONG BINARY"},
      {TBuildTarget::PostgreSQL, "DateTime", "TIMESTAMP"},
      {TBuildTarget::PostgreSQL, "Money", "MONEY"},
      {TBuildTarget::PostgreSQL, "Real", "REAL"},
      {TBuildTarget::PostgreSQL, "Float", "DOUBLE PRECISION"},
      {TBuildTarget::PostgreSQL, "TimestampTz", "TIMESTAMPTZ"},
      {TBuildTarget::PostgreSQL, "Blob", "BYTEA"},
      {TBuildTarget::PostgreSQL, "VarChar", "VARCHAR"},
      {TBuildTarget::PostgreSQL, "jsonb", "JSONB"},
      {TBuildTarget::PostgreSQL, " Numeric ( 8 , 2 ) ", "NUMERIC(8,2)"},
      {TBuildTarget::SQLite, "Float", "FLOAT"},
      {TBuildTarget::SQLite, "Real", "REAL"},
      {TBuildTarget::SQLite, "Timestamp", "TIMESTAMP"},
      {TBuildTarget::SQLite, "Double Precision", "DOUBLE PRECISION"},
      {TBuildTarget::SQLite, "Memo", "TEXT"},
      {TBuildTarget::SQLite, "Boolean", "BOOLEAN"},
      // SQLite keeps the declared type: INTEGER would make a one-column key the rowid.
      {TBuildTarget::SQLite, "Int", "INT"},
      {TBuildTarget::SQLite, "Char", "CHAR"},
      {TBuildTarget::SQLite, "Integer Unsigned", "INTEGER UNSIGNED"},
      {TBuildTarget::SQLite, "NVarChar(10)", "NVARCHAR(10)"},
      {TBuildTarget::SQLite, "Byte(16)", "BLOB"},
      {TBuildTarget::SQLite, "Currency", "NUMERIC(19,4)"},
      {TBuildTarget::PostgreSQL, "Timestamp(3)", "TIMESTAMP(3)"},
      {TBuildTarget::PostgreSQL, "Float(24)", "FLOAT(24)"},
      {TBuildTarget::PostgreSQL, "tsvector", "TSVECTOR"},
      {TBuildTarget::PostgreSQL, "Int4(5)", ""},
      {TBuildTarget::MySQL, "Double Unsigned", "DOUBLE UNSIGNED"},
      {TBuildTarget::MySQL, "Integer", "INT"},
      {TBuildTarget::MySQL, "Text", "TEXT"},
      {TBuildTarget::MySQL, "Blob", "BLOB"},
      {TBuildTarget::MySQL, "LongText", "LONGTEXT"},
      {TBuildTarget::MySQL, "Real", "FLOAT"},
      {TBuildTarget::MySQL, "Real(7,4)", "FLOAT(7,4)"},
      {TBuildTarget::MySQL, "Float", "DOUBLE"},
      {TBuildTarget::MySQL, "Double", "DOUBLE"},
      {TBuildTarget::MySQL, "Timestamp", "TIMESTAMP"},
      {TBuildTarget::MySQL, "TimestampTz", "TIMESTAMP"},
      {TBuildTarget::MySQL, "Timestamp(3)", "TIMESTAMP(3)"},
      {TBuildTarget::MySQL, "DateTime(6)", "DATETIME(6)"},
      {TBuildTarget::MySQL, "Time(3)", "TIME(3)"},
      {TBuildTarget::MySQL, "Int Unsigned", "INT UNSIGNED"},
      {TBuildTarget::MySQL, "BigInt", "BIGINT"},
      {TBuildTarget::MySQL, "Bytea", "LONGBLOB"},
      {TBuildTarget::MySQL, "Year(4)", "YEAR(4)"},
      {TBuildTarget::MySQL, "Money", "DECIMAL(19,4)"},
      {TBuildTarget::MySQL, "Byte(16)", "VARBINARY(16)"},
      {TBuildTarget::MySQL, "DateTime", "DATETIME"},
      {TBuildTarget::MySQL, "Boolean", "BOOLEAN"},
      {TBuildTarget::MySQL, "mediumtext", "MEDIUMTEXT"},
      {TBuildTarget::MySQL, "VarChar", ""},
      {TBuildTarget::Oracle7, "VarChar", ""},
      {TBuildTarget::InterBase4, "Integer(4)", ""},
      {TBuildTarget::InterBase4, "Char(1,2)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(TargetInfo(c.Target).Name) + " " + c.ModelType);
    const auto typeParts = ParseTypeSpec(c.ModelType);
    // The parse result is an optional that the next line dereferences, so the test must stop here
    // if it is empty.
    ASSERT_TRUE(typeParts.has_value());
    EXPECT_EQ(MapType(c.Target, *typeParts).Text, c.Written);
  }
}

// The parser accepts a type name with at most two numeric arguments and nothing after them. Empty
// text, an unclosed bracket, a letter as length, three arguments, trailing words and a name that
// starts with a digit all give no value, so such text never reaches MapType as a parsed type.
TEST(DialectTest, RefusesTypeTextThatIsNotAPlainType) {
  for (const char* text : {"", "Integer); DROP TABLE x; --", "Char(10", "Char(a)", "Decimal(1,2,3)", "'x'",
                           "Char(10) NOT NULL", "(5)", "9Lives"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseTypeSpec(text).has_value());
  }
}

// Pins the order of the target list as well as its content, because names, domain flags and enum
// values are compared by position.
TEST(DialectTest, TargetListAndDomainRule) {
  const std::vector<std::pair<const char*, bool>> expected = {
      {"Dbase", false},     {"Paradox", false},   {"InterBase4", true}, {"Oracle7", false},
      {"SqlBase", false},   {"SqlServer4", true}, {"Sybase4", true},    {"Watcom4", true},
      {"PostgreSQL", true}, {"SQLite", false},    {"MySQL", false}};
  // Equal sizes are a precondition for the loop, which indexes both lists with the same counter.
  ASSERT_EQ(BuildTargets().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_STREQ(BuildTargets()[i].Name, expected[i].first);
    EXPECT_EQ(BuildTargets()[i].CreateDomain, expected[i].second) << expected[i].first;
    EXPECT_EQ(FindTarget(expected[i].first), BuildTargets()[i].Target);
  }
  // The lookup is case-sensitive: SQLite is found and sqlite is not.
  EXPECT_FALSE(FindTarget("sqlite").has_value());
}

TEST_F(ScriptTest, DropTableComesFirstLastTableFirst) {
  BuildChainModel();
  TBuildOptions o;
  o.DropTable = true;
  const TDdlScript pg = Script(TBuildTarget::PostgreSQL, o);
  // Guards the fixed indexes below; a shorter script would otherwise be read past its end.
  ASSERT_GE(pg.Statements.size(), 5u);
  EXPECT_EQ(pg.Statements[0], "DROP TABLE IF EXISTS \"Order\" CASCADE");
  EXPECT_EQ(pg.Statements[1], "DROP TABLE IF EXISTS \"Store\" CASCADE");
  EXPECT_EQ(pg.Statements[2], "DROP TABLE IF EXISTS \"Region\" CASCADE");
  // A domain can go only after the tables whose columns use it, and it has to be dropped before it
  // is created again in the next statement.
  EXPECT_EQ(pg.Statements[3], "DROP DOMAIN IF EXISTS \"Amount\"");
  EXPECT_EQ(pg.Statements[4], "CREATE DOMAIN \"Amount\" AS DECIMAL(12,2)");

  const TDdlScript oracle = Script(TBuildTarget::Oracle7, o);
  EXPECT_EQ(oracle.Statements[0], "DROP TABLE \"Order\" CASCADE CONSTRAINTS");
  // Index 3 follows straight on the three table drops, because Oracle has no domains in this build
  // and so nothing to drop or create in between.
  EXPECT_EQ(oracle.Statements[3].rfind("CREATE TABLE Region", 0), 0u);
  const TDdlScript sybase = Script(TBuildTarget::Sybase4, o);
  // The indexes are one higher than for PostgreSQL: Order needs quotes, so the script begins by
  // turning quoted identifiers on. The three table drops take 1 to 3 and the domain's drop is at
  // 4.
  EXPECT_EQ(sybase.Statements[1], "DROP TABLE \"Order\"");
  EXPECT_EQ(sybase.Statements[4], "EXEC sp_droptype 'Amount'");

  // MySQL drops have no CASCADE: the foreign keys are not checked while the tables go, and
  // there are no domains to drop.
  const TDdlScript mysql = Script(TBuildTarget::MySQL, o);
  ASSERT_GE(mysql.Statements.size(), 6u);
  // Compares the opening six statements as one list, so that the pair switching the foreign key
  // checks off and on must enclose exactly the three drops, before the first CREATE TABLE.
  EXPECT_EQ(std::vector<std::string>(mysql.Statements.begin(), mysql.Statements.begin() + 6),
            (std::vector<std::string>{
                "SET FOREIGN_KEY_CHECKS = 0", "DROP TABLE IF EXISTS `Order`", "DROP TABLE IF EXISTS `Store`",
                "DROP TABLE IF EXISTS `Region`", "SET FOREIGN_KEY_CHECKS = 1",
                "CREATE TABLE `Region` (\n  `Id` INT NOT NULL,\n  `Name` VARCHAR(40) NOT "
                "NULL,\n  PRIMARY KEY (`Id`)\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"}));
}

TEST_F(ScriptTest, OptionsLeaveOutTheirParts) {
  BuildChainModel();
  TBuildOptions o;
  o.PrimaryKeyIndex = false;
  o.ForeignKeyIndex = false;
  o.CreateDomain = false;
  const TDdlScript ib = Script(TBuildTarget::InterBase4, o);
  const std::string text = ib.Text();
  // Searching the whole text for a bare keyword proves that the part is missing everywhere, not
  // just from its usual place.
  EXPECT_EQ(text.find("CREATE DOMAIN"), std::string::npos);
  EXPECT_EQ(text.find("INDEX"), std::string::npos);
  // Without domains the column takes the domain's own type.
  EXPECT_NE(text.find("\"Unit Price ($)\" DECIMAL(12,2),"), std::string::npos);
  // Foreign keys have no part in the options switched off here, so they are still added after the
  // tables are created.
  EXPECT_NE(text.find("ALTER TABLE Store ADD FOREIGN KEY (Id) REFERENCES Region (Id)"), std::string::npos);

  // The same options object is reused, so indexes and domains are still off. SQLite takes foreign
  // keys inside CREATE TABLE and has no ALTER TABLE to add one, so without the tables nothing
  // remains to write and a note says why.
  o.CreateTable = false;
  const TDdlScript sqlite = Script(TBuildTarget::SQLite, o);
  EXPECT_TRUE(sqlite.Statements.empty());
  EXPECT_TRUE(Contains(sqlite.Notes, "SQLite declares them only with Create Table"));
}

// A domain option that the target cannot honour is ignored without losing the type: the column is
// declared with the domain's underlying DECIMAL(12,2).
TEST_F(ScriptTest, DomainsFollowTheTargetNotJustTheCheckBox) {
  BuildChainModel();
  const TDdlScript sqlite = Script(TBuildTarget::SQLite);  // Create Domain checked, not available
  EXPECT_EQ(sqlite.Text().find("DOMAIN"), std::string::npos);
  EXPECT_NE(sqlite.Text().find("\"Unit Price ($)\" DECIMAL(12,2),"), std::string::npos);
}

// Separates two kinds of unknown type. Geometry is plain type text, so it is written in upper case
// with a note; text that does not parse as a type is replaced by CHAR(10), and only the note
// quotes it.
TEST_F(ScriptTest, UnmappableTypesAreReportedAndNeverCopied) {
  TEntity* e = Entity("Item");
  Key(e, "Id");
  NonKey(e, "Shape");
  NonKey(e, "Evil");
  e->ChangeColumnType(false, 0, "Geometry");
  e->ChangeColumnType(false, 1, "Integer); DROP TABLE Item; --");
  const TDdlScript s = Script(TBuildTarget::PostgreSQL);
  const std::string text = s.Text();
  EXPECT_NE(text.find("\"Shape\" GEOMETRY,"), std::string::npos);
  EXPECT_NE(text.find("\"Evil\" CHAR(10)"), std::string::npos);
  // DropTable is off by default, so the word DROP could enter the statements only through the type
  // text.
  EXPECT_EQ(text.find("DROP"), std::string::npos);
  EXPECT_TRUE(Contains(s.Notes,
                       "Type \"Geometry\" of column \"Shape\" of table \"Item\" is not known to PostgreSQL"));
  EXPECT_TRUE(Contains(s.Notes,
                       "Type \"Integer); DROP TABLE Item; --\" of column \"Evil\" of table \"Item\" cannot "
                       "be mapped to PostgreSQL; written as CHAR(10)."));
}

TEST_F(ScriptTest, SelectionLimitsTablesAndForeignKeys) {
  BuildChainModel();
  // The selection ignores case: store and ORDER pick Store and Order.
  const TDdlScript s = GenerateScript(diagram, TBuildTarget::InterBase4, {}, {"store", "ORDER"});
  const std::string text = s.Text();
  EXPECT_EQ(text.find("CREATE TABLE Region"), std::string::npos);
  EXPECT_NE(text.find("CREATE TABLE Store"), std::string::npos);
  // A reference to a table that this script does not create is left out, with a note to say so.
  // Store still has the Id column it received from Region, which is why its key is referenced
  // below as (Store_No, Id).
  EXPECT_EQ(text.find("REFERENCES Region"), std::string::npos);
  EXPECT_NE(text.find("REFERENCES Store (Store_No, Id)"), std::string::npos);
  EXPECT_TRUE(
      Contains(s.Notes, "Foreign key of relation \"Relation1\" left out: table of \"Region\" is not built."));
}

// Table names are compared without regard to case, so PARTY and party collide. The first entity
// keeps the name; the second gets no table, and the note names both entities.
TEST_F(ScriptTest, ATableNameUsedTwiceIsBuiltOnce) {
  TEntity* a = Entity("Customer");
  TEntity* b = Entity("Client");
  a->SetTableName("PARTY");
  b->SetTableName("party");
  Key(a, "Id");
  Key(b, "Id");
  const TDdlScript s = Script(TBuildTarget::SQLite);
  EXPECT_EQ(s.Statements[0].rfind("CREATE TABLE PARTY (", 0), 0u);
  EXPECT_EQ(s.Text().find("CREATE TABLE party"), std::string::npos);
  EXPECT_TRUE(
      Contains(s.Notes, "Table \"party\" of \"Client\" left out: \"Customer\" has a table of that name."));
}

// Blanks become underscores before the length is checked: the name is 21 characters long, over
// SqlBase's limit of 18. PostgreSQL allows 63, so the same model gives no notes there.
TEST_F(ScriptTest, NamesTooLongForTheServerAreReported) {
  TEntity* e = Entity("Very Long Entity Name");
  Key(e, "Id");
  const TDdlScript s = Script(TBuildTarget::SqlBase);
  EXPECT_TRUE(Contains(s.Notes,
                       "Name \"Very_Long_Entity_Name\" is longer than 18 characters for SqlBase; "
                       "built as \"Very_Long_"))
      << "shortened, not left to the server";
  EXPECT_EQ(s.Statements[0].rfind("CREATE TABLE Very_Long_", 0), 0u) << s.Statements[0];
  EXPECT_TRUE(Script(TBuildTarget::PostgreSQL).Notes.empty());
}

// An enum or set type text becomes MySQL's own ENUM or SET, each label a literal that means
// the same under every sql_mode; anything else in the text is never copied.
TEST_F(ScriptTest, MySqlEnumsAndSetsAreWrittenLabelByLabel) {
  TEntity* e = Entity("Item");
  Key(e, "Id");
  NonKey(e, "Size");
  NonKey(e, "Tags");
  NonKey(e, "Evil");
  // The C++ literal holds a single backslash, so the label is a\b. Whether MySQL treats a
  // backslash as an escape depends on sql_mode, so that label is written in hex: 61 5C 62. The
  // doubled quote in it''s reads the same in every mode and stays.
  e->ChangeColumnType(false, 0, "Enum('S','it''s','a\\b')");
  e->ChangeColumnType(false, 1, "Set('x','yz')");
  // The text begins and ends like an enum but has more after its closing bracket, so it is not
  // read as a label list and falls back to CHAR(10).
  e->ChangeColumnType(false, 2, "Enum('a'); DROP TABLE Item; --')");
  const std::string text = Script(TBuildTarget::MySQL).Text();
  EXPECT_NE(text.find("`Size` ENUM('S', 'it''s', X'615C62'),"), std::string::npos) << text;
  EXPECT_NE(text.find("`Tags` SET('x', 'yz'),"), std::string::npos) << text;
  EXPECT_NE(text.find("`Evil` CHAR(10)"), std::string::npos) << text;
  EXPECT_EQ(text.find("DROP"), std::string::npos);
}

// Index and constraint names the build makes up stay within the target's limit and apart:
// two tables of 62 characters that differ only at the end give two index names of 63.
TEST_F(ScriptTest, MadeUpNamesAreShortenedAndStayDistinct) {
  // A table name is 61 characters plus one, 62 in all and within PostgreSQL's 63. Only the index
  // name, with XPK in front, grows to 65 and has to be shortened.
  const std::string stem(61, 't');
  for (const char* last : {"a", "b"}) {
    TEntity* e = Entity(std::string("T") + last);
    e->SetTableName(stem + last);
    Key(e, "Id");
  }
  const TDdlScript pg = Script(TBuildTarget::PostgreSQL);
  std::vector<std::string> indexes;
  // The opening text up to and including the quote is 21 characters long, so the name starts at
  // offset 21 and runs to the next quote. The filter relies on the names being quoted, which the
  // capitals in XPK ensure on PostgreSQL.
  for (const auto& st : pg.Statements)
    if (st.rfind("CREATE UNIQUE INDEX \"", 0) == 0) indexes.push_back(st.substr(21, st.find('"', 21) - 21));
  ASSERT_EQ(indexes.size(), 2u);
  EXPECT_NE(indexes[0], indexes[1]);
  for (const auto& name : indexes) {
    EXPECT_EQ(name.size(), 63u) << name;
    // The shortened name is XPK, 51 characters of the table name, an underscore and 8 more: 3 + 51
    // + 1 + 8 = 63. Both tables share the part that is kept, so the last 8 characters have to tell
    // them apart.
    EXPECT_EQ(name.rfind("XPK" + stem.substr(0, 51) + "_", 0), 0u) << name;
  }
  EXPECT_TRUE(Contains(pg.Notes, "Name \"XPK" + stem +
                                     "a\" is longer than 63 characters for PostgreSQL; built as \"" +
                                     indexes[0] + "\"."));
  // MySQL counts characters: a shortened name never ends inside a character.
  std::string wide;
  // Each round adds one two-byte UTF-8 character, so a cut made by counting bytes could split it.
  for (int i = 0; i < 64; ++i) wide += "\xC3\xA9";
  TEntity* w = Entity("Wide");
  w->SetTableName(wide);
  Key(w, "Id");
  int seen = 0;
  // The range refers to a member of the temporary script, which C++ keeps alive until the loop
  // ends.
  for (const auto& st : Script(TBuildTarget::MySQL).Statements) {
    if (st.rfind("CREATE UNIQUE INDEX `XPK\xC3\xA9", 0) != 0) continue;
    const std::string name = st.substr(21, st.find('`', 21) - 21);
    // 3 for XPK, 52 characters of two bytes and a 9-byte ending make 116 bytes, but 3 + 52 + 9 =
    // 64 characters, exactly MySQL's limit.
    EXPECT_EQ(name.size(), 3u + 2 * 52 + 9) << name;  // 64 characters
    ++seen;
  }
  // Shows that the loop did find the index; without this the size check could be passed over
  // unnoticed.
  EXPECT_EQ(seen, 1);
}

// MySQL counts a name's characters, not its bytes, and refuses a name that ends in a blank.
TEST_F(ScriptTest, MySqlNameLimitsCountCharacters) {
  std::string wide;
  for (int i = 0; i < 64; ++i) wide += "\xC3\xA9";  // 64 characters, 128 bytes
  TEntity* e = Entity("Item");
  e->SetTableName(wide);
  NonKey(e, "Id");  // no key: no index named after the table
  EXPECT_EQ(Script(TBuildTarget::MySQL).Notes, std::vector<std::string>{});
  // One more character makes 65, the first length over the limit.
  e->SetTableName(wide + "x");
  EXPECT_TRUE(
      Contains(Script(TBuildTarget::MySQL).Notes, "is longer than 64 characters for MySQL; built as"));
  e->SetTableName("Item ");
  EXPECT_TRUE(
      Contains(Script(TBuildTarget::MySQL).Notes, "Name \"Item \" ends with a blank, which MySQL refuses."));
}

// Tables are created parents first and dropped children first, whatever the diagram's order.
TEST_F(ScriptTest, TablesInReferenceOrderAndDropsInReverse) {
  // The entities are added children first, the opposite of the order in which the tables must be
  // created.
  TEntity* line = Entity("Line");
  TEntity* order = Entity("Orders");
  TEntity* customer = Entity("Customer");
  Key(customer, "cid");
  Key(order, "oid");
  Key(line, "lid");
  Relate(customer, order);
  Relate(order, line);
  Relate(line, line);  // a self-reference orders nothing
  TBuildOptions o;
  o.DropTable = true;
  for (TBuildTarget target : {TBuildTarget::SQLite, TBuildTarget::PostgreSQL}) {
    const TDdlScript s = Script(target, o);
    std::vector<std::string> heads;
    for (const auto& st : s.Statements)
      if (st.rfind("DROP TABLE", 0) == 0 || st.rfind("CREATE TABLE", 0) == 0)
        heads.push_back(st.substr(0, st.find(" (")));
    const bool pg = target == TBuildTarget::PostgreSQL;
    const std::string cascade = pg ? " CASCADE" : "";
    // The capitalised names need quotes on PostgreSQL and none on SQLite.
    const auto q = [&](const std::string& name) { return pg ? "\"" + name + "\"" : name; };
    EXPECT_EQ(heads, (std::vector<std::string>{"DROP TABLE IF EXISTS " + q("Line") + cascade,
                                               "DROP TABLE IF EXISTS " + q("Orders") + cascade,
                                               "DROP TABLE IF EXISTS " + q("Customer") + cascade,
                                               "CREATE TABLE " + q("Customer"), "CREATE TABLE " + q("Orders"),
                                               "CREATE TABLE " + q("Line")}));
  }
}

// Arrays stay arrays on PostgreSQL; a type the model has no name for is written as the
// server wrote it when it is plain type text, and never when it could end the column.
TEST_F(ScriptTest, ArraysAndServerTypesAsTheyWereRead) {
  TEntity* e = Entity("t");
  Key(e, "id");
  // The lower-case names keep PostgreSQL from quoting the columns, so the checks can look for
  // plain c0, c1 and so on. The last two rows hold text that goes beyond a type, a closing bracket
  // or a DEFAULT clause, and are replaced by CHAR(10).
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Integer[]", "INTEGER[]"},
      {"VarChar(20)[][]", "VARCHAR(20)[][]"},
      {"time(3) with time zone", "time(3) with time zone"},
      {"public.\"My Type\"", "public.\"My Type\""},
      {"geometry(Point,4326)", "geometry(Point,4326)"},
      {"Integer); DROP TABLE t; --", "CHAR(10)"},
      {"text DEFAULT 'x'", "CHAR(10)"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    NonKey(e, "c" + std::to_string(i));
    e->ChangeColumnType(false, static_cast<std::ptrdiff_t>(i), cases[i].first);
  }
  // Copies the string out; a reference to an element would dangle once the temporary script is
  // destroyed at the end of this line.
  const std::string pg = Script(TBuildTarget::PostgreSQL).Statements[0];
  // The comma and line break after the type are part of the search, so anything left over behind
  // the type would make it fail. Each column has them, because the PRIMARY KEY line comes last.
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_NE(pg.find("c" + std::to_string(i) + " " + cases[i].second + ",\n"), std::string::npos)
        << cases[i].first << "\n"
        << pg;
  const TDdlScript sqlite = Script(TBuildTarget::SQLite);
  // SQLite has no array types, so the column becomes TEXT and a note reports the loss.
  EXPECT_NE(sqlite.Statements[0].find("c0 TEXT,"), std::string::npos) << sqlite.Statements[0];
  EXPECT_TRUE(Contains(sqlite.Notes,
                       "Array type \"Integer[]\" of column \"c0\" of table \"t\" is not known to SQLite"));
}

// PostgreSQL: an enum domain is created as an enum type, a domain over it by its name, a
// validation rule as the domain's CHECK when it is one plain condition; dropped in reverse.
TEST_F(ScriptTest, PostgresDomainsAndEnumsInTheirOrderWithTheirChecks) {
  // The diagram takes ownership of the domain. An empty rule stands for a domain without a check.
  auto add = [&](const std::string& name, const std::string& type, const std::string& rule) {
    auto d = std::make_unique<TDomain>();
    d->SetName(name);
    d->SetDataType(type);
    d->SetValidationRule(rule);
    diagram.AddDomain(std::move(d));
  };
  // Added before mood, the type it is built on, so the order in the diagram cannot be the order of
  // creation.
  add("happy", "mood", "VALUE <> 'sad'");
  add("mood", "Enum('sad','it''s ok')", "");
  add("positive", "Decimal(10,2)", "(VALUE > (0)::numeric)");
  add("evil", "Integer", "VALUE > 0); DROP TABLE t; --");
  // The brackets balance in number, but the first one closes before any has opened and would end
  // the CHECK early. Counting alone would let this rule through, so the depth must not fall below
  // zero.
  add("evil2", "Integer", "VALUE > 0) OR (1 = 1");
  TBuildOptions o;
  o.DropTable = true;
  const TDdlScript s = Script(TBuildTarget::PostgreSQL, o);
  // CREATE TYPE mood comes before the domain happy that uses it, and the drops run exactly
  // backwards. The rule of positive keeps its own brackets inside those of CHECK, hence the double
  // pair. The two refused rules cost their domains only the CHECK, not the domain itself.
  EXPECT_EQ(s.Statements, (std::vector<std::string>{
                              "DROP DOMAIN IF EXISTS evil2", "DROP DOMAIN IF EXISTS evil",
                              "DROP DOMAIN IF EXISTS positive", "DROP DOMAIN IF EXISTS happy",
                              "DROP TYPE IF EXISTS mood", "CREATE TYPE mood AS ENUM ('sad', 'it''s ok')",
                              "CREATE DOMAIN happy AS mood CHECK (VALUE <> 'sad')",
                              "CREATE DOMAIN positive AS DECIMAL(10,2) CHECK ((VALUE > (0)::numeric))",
                              "CREATE DOMAIN evil AS INTEGER", "CREATE DOMAIN evil2 AS INTEGER"}));
  EXPECT_TRUE(Contains(s.Notes, "Validation rule of domain \"evil\" left out"));
  EXPECT_TRUE(Contains(s.Notes, "Validation rule of domain \"evil2\" left out"));
}

// Two 62-byte table names give index names that PostgreSQL would cut to the same 63 bytes;
// the script shortens them itself, each to a name of its own.
TEST_F(ScriptTest, LongNamesStayWithinTheLimitAndDistinct) {
  const std::string prefix(60, 'n');
  for (const char* end : {"aa", "ab"}) {
    TEntity* e = Entity(prefix + end);
    Key(e, "id");
    // These column names have 72 and 73 characters and share the first 70, so cutting both at 63
    // would make them equal within one table.
    NonKey(e, std::string(70, 'c') + end);
    NonKey(e, std::string(70, 'c') + end + "x");
  }
  const TDdlScript s = Script(TBuildTarget::PostgreSQL);
  std::set<std::string> indexes;
  for (const auto& st : s.Statements) {
    if (st.rfind("CREATE UNIQUE INDEX ", 0) != 0) continue;
    std::string name = st.substr(20, st.find(" ON ") - 20);
    // Strips the surrounding quotes, which do not count towards the length limit.
    if (name.front() == '"') name = name.substr(1, name.size() - 2);
    EXPECT_LE(name.size(), 63u) << name;
    indexes.insert(name);
  }
  EXPECT_EQ(indexes.size(), 2u);
  for (int t = 0; t < 2; ++t) {
    // With no drops, schemas or domains in this model, the two CREATE TABLE statements come first.
    const std::string& create = s.Statements[static_cast<std::size_t>(t)];
    std::set<std::string> columns;
    // Every entry in the column list starts on a new line with two blanks, and its first word is
    // the name. The PRIMARY KEY line has the same shape, so the word PRIMARY is collected too.
    for (std::size_t at = create.find("\n  "); at != std::string::npos; at = create.find("\n  ", at + 1)) {
      const std::string column = create.substr(at + 3, create.find(' ', at + 3) - at - 3);
      EXPECT_LE(column.size(), 63u) << column;
      columns.insert(column);
    }
    EXPECT_EQ(columns.size(), 4u) << create;  // id, two shortened columns, PRIMARY
  }
}

// The session setting is written when at least one name needs quotes. Customer and Id need none,
// so the script starts with the table; the brackets in Price ($) bring the setting to the front.
TEST_F(ScriptTest, SybaseTurnsQuotingOnOnlyWhenItQuotes) {
  TEntity* e = Entity("Customer");
  Key(e, "Id");
  EXPECT_EQ(Script(TBuildTarget::Sybase4).Statements[0].rfind("CREATE TABLE Customer", 0), 0u);
  NonKey(e, "Price ($)");
  EXPECT_EQ(Script(TBuildTarget::Sybase4).Statements[0], "set quoted_identifier on");
}

TEST_F(ScriptTest, EmptyAndNullableColumns) {
  TEntity* e = Entity("Thing");
  // A column without a name is given one made from its position, Column1. Nullability is spelled
  // out both ways on SQL Server, NULL as well as NOT NULL.
  TAttribute* nameless = NonKey(e, "");
  nameless->AllowNulls = false;
  NonKey(e, "Note");
  const TDdlScript s = Script(TBuildTarget::SqlServer4);
  EXPECT_EQ(s.Statements[0], "CREATE TABLE Thing (\n  Column1 CHAR(10) NOT NULL,\n  Note CHAR(10) NULL\n)");
}

// Each entity of a fan is a primary child of the two before it, so its key holds its own
// "Id" and a copy of every key column of both parents: a growing run of equal names, each
// given the next free suffix, a later column of a suffixed name included.
TEST_F(ScriptTest, AFanOfPrimaryRelationsNamesEveryCopyOnce) {
  std::vector<TEntity*> fan;
  for (int i = 0; i < 6; ++i) {
    fan.push_back(Entity("E" + std::to_string(i)));
    Key(fan.back(), "Id");
  }
  // Key sizes grow with each step: E0 and E1 have 1 column, E2 has 1 + 1 + 1 = 3, E3 has 1 + 3 + 1
  // = 5, E4 has 1 + 5 + 3 = 9 and E5 has 1 + 9 + 5 = 15.
  for (std::size_t i = 2; i < fan.size(); ++i)
    for (TEntity* parent : {fan[i - 1], fan[i - 2]}) Relate(parent, fan[i])->SetRelateToPrimaryKey(true);
  NonKey(fan[5], "Id_3");
  NonKey(fan[5], "id");
  const TBuildPlan plan = PlanBuild(diagram, AllNames());
  ASSERT_EQ(plan.Tables.size(), 6u);
  // This has to be a reference into the plan: the foreign keys point at their child table, and the
  // loop below compares addresses.
  const TTablePlan& last = plan.Tables[5];
  std::vector<std::string> expected = {"Id"};
  // Id and Id_2 to Id_15 are the 15 key columns. The column Id_3 then finds its name taken and
  // becomes Id_3_2, while id clashes with Id regardless of case and takes the next free number,
  // 16.
  for (int n = 2; n <= 15; ++n) expected.push_back("Id_" + std::to_string(n));
  expected.insert(expected.end(), {"Id_3_2", "id_16"});
  std::vector<std::string> names;
  for (const auto& c : last.Columns) names.push_back(c.Name);
  EXPECT_EQ(names, expected);
  // Each foreign key of the last table: one distinct column of it per key column of the
  // parent, referencing that parent's key in order; together the two cover its 14 copies.
  std::set<std::string> copies;
  for (const auto& fk : plan.ForeignKeys) {
    if (fk.Child != &last) continue;
    const auto parentKeys = fk.Parent->KeyColumns();
    ASSERT_EQ(fk.References.size(), parentKeys.size());
    for (std::size_t i = 0; i < parentKeys.size(); ++i) EXPECT_EQ(fk.References[i], parentKeys[i]->Name);
    copies.insert(fk.Columns.begin(), fk.Columns.end());
  }
  // The set holds 14 names, 9 from E4 and 5 from E3. If the two foreign keys shared a column, the
  // set would be smaller and the comparison would fail.
  EXPECT_EQ(copies, std::set<std::string>(expected.begin() + 1, expected.begin() + 15));
}

// The steps share one TUniqueNames, so each result depends on the names taken before it and the
// order of the rows matters.
TEST(UniqueNamesTest, FreeNamesStaySuffixesFollowAndCutsLeaveRoomForThem) {
  TUniqueNames names;
  const struct {
    const char* name;
    std::size_t max;
    const char* taken;
  } steps[] = {
      {"Code", std::string::npos, "Code"},     {"CODE", std::string::npos, "CODE_2"},
      {"code_3", std::string::npos, "code_3"}, {"Code", std::string::npos, "Code_4"},
      {"LongFieldName", 10, "LongFieldN"},     {"LongFieldNameToo", 10, "LongFiel_2"},
      {"LongFieldName", 10, "LongFiel_3"},
  };
  for (const auto& s : steps) EXPECT_EQ(names.Take(s.name, s.max), s.taken) << s.name;
}

}  // namespace
}  // namespace tavix::test
