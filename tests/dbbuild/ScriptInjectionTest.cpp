#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dbbuild/EngineClient.h"
#include "dbbuild/EvolveFixture.h"
#include "dbtools/DatabaseConfig.h"
#include "dbtools/DatabaseSchema.h"
#include "dbtools/DbSession.h"
#include "dbtools/DdlScript.h"
#include "dbtools/DdlSelection.h"
#include "dbtools/MigrationScript.h"
#include "dbtools/drivers/StandardOpener.h"

// Names and texts from a model or a database that try to end the comment, the quoted name
// or the literal they are written in, and so run a statement of their own: every place a
// name goes into a script, on every engine, with every line end its lexer or its shell
// knows and the NUL the shells cut a line at, run by the engine's own client.
namespace tavix::test {
namespace {

struct TTerminator {
  const char* name;
  std::string text;
};

const std::vector<TTerminator>& Terminators() {
  static const std::vector<TTerminator> ends = {
      {"LF", "\n"}, {"CR", "\r"}, {"CRLF", "\r\n"}, {"NUL", std::string(1, '\0')}};
  return ends;
}

// After the line end, a statement; then every quote that could close a name or a literal,
// and once more. It ends in a letter: MySQL refuses a name that ends in a blank.
std::string Hostile(const std::string& end) {
  return "evil" + end + "DROP TABLE victim; -- \"`')" + end + "; DROP TABLE victim; -- x";
}

// A place a name is written: the old model (built by its DDL script, run by the client) and
// the new one, for the migration between them.
struct TPlace {
  const char* name;
  std::function<void(TModel& old, TModel& now, const std::string& hostile)> build;
  bool allowDrop;
  bool fromDatabase;  // the old side is read back from the database, with a table named `hostile`
};

void Plain(TModel& m) {
  TEntity* t = m.Entity("Plain");
  TModel::Key(t, "Id", "Integer");
  TModel::Column(t, "Kept", "VarChar(20)");
}

const std::vector<TPlace>& Places() {
  static const std::vector<TPlace> places = {
      // A live table of that very name (the model writes blanks in table names as '_'),
      // dropped: its comment and its statement, commented out without --allow-drop.
      {"DroppedTableLeftOut",
       [](TModel& old, TModel& now, const std::string&) {
         Plain(old);
         Plain(now);
       },
       false, true},
      {"DroppedTable",
       [](TModel& old, TModel& now, const std::string&) {
         Plain(old);
         Plain(now);
       },
       true, true},
      {"DroppedColumnLeftOut",
       [](TModel& old, TModel& now, const std::string& h) {
         Plain(old);
         Plain(now);
         TModel::Column(old.Find("Plain"), h, "Integer");
       },
       false, false},
      {"AddedTableAndColumn",
       [](TModel& old, TModel& now, const std::string& h) {
         Plain(old);
         Plain(now);
         TEntity* t = now.Entity(h);
         TModel::Key(t, h, "Integer");
         now.Relate(now.Find("Plain"), t);
       },
       true, false},
      {"AddedColumn",
       [](TModel& old, TModel& now, const std::string& h) {
         Plain(old);
         Plain(now);
         TModel::Column(now.Find("Plain"), h, "VarChar(10)");
       },
       true, false},
      // SQLite rebuilds the table: the name in the copy's column lists.
      {"RefusedNulls",
       [](TModel& old, TModel& now, const std::string& h) {
         Plain(old);
         Plain(now);
         TModel::Column(old.Find("Plain"), h, "VarChar(10)");
         TModel::Column(now.Find("Plain"), h, "VarChar(10)", false);
       },
       true, false},
      // A domain's name in its comment and statements (a column's where there are none).
      {"NarrowedDomainLeftOut",
       [](TModel& old, TModel& now, const std::string& h) {
         for (TModel* m : {&old, &now}) {
           Plain(*m);
           auto d = std::make_unique<TDomain>();
           d->SetName(h);
           d->SetDataType(m == &old ? "VarChar(8)" : "VarChar(4)");
           m->surface.AddDomain(std::move(d));
           TModel::Column(m->Find("Plain"), h, h);
         }
       },
       false, false},
      // A type text kept as written, with the line end inside its quoted name.
      {"QuotedTypeName",
       [](TModel& old, TModel& now, const std::string& h) {
         Plain(old);
         Plain(now);
         TModel::Column(now.Find("Plain"), "Typed", "\"t" + h.substr(4, h.find("DROP") - 4) + "x\"");
       },
       true, false},
      // A domain's validation rule with the line end inside its literal.
      {"DomainRule",
       [](TModel& old, TModel& now, const std::string& h) {
         for (TModel* m : {&old, &now}) {
           Plain(*m);
           auto d = std::make_unique<TDomain>();
           d->SetName("Coded");
           d->SetDataType("VarChar(8)");
           if (m == &now) d->SetValidationRule("VALUE <> 'a" + h.substr(4, h.find("DROP") - 4) + "b'");
           m->surface.AddDomain(std::move(d));
           TModel::Column(m->Find("Plain"), "Code", "Coded");
         }
       },
       true, false},
      // An enum label holding a backslash before a quote, which ends a literal where
      // backslashes escape (PostgreSQL without standard_conforming_strings, MySQL).
      {"EnumLabel",
       [](TModel& old, TModel& now, const std::string& h) {
         Plain(old);
         Plain(now);
         std::string label = "a\\'); DROP TABLE victim; -- " + h, quoted;
         for (char c : label) quoted += c == '\'' ? std::string("''") : std::string(1, c);
         for (TModel* m : {&old, &now}) {
           auto d = std::make_unique<TDomain>();
           d->SetName("Status");
           d->SetDataType("Enum('" + quoted + "', 'b')");
           m->surface.AddDomain(std::move(d));
         }
         TModel::Column(old.Find("Plain"), "State", "Status");
         TModel::Column(now.Find("Plain"), "Other", "Status");
       },
       true, false},
  };
  return places;
}

struct TInjectionCase {
  TBuildTarget target;
  std::size_t place;
  std::size_t terminator;
};

std::string InjectionName(const TInjectionCase& c) {
  return std::string(TargetInfo(c.target).Name) + "_" + Places()[c.place].name + "_" +
         Terminators()[c.terminator].name;
}

void PrintTo(const TInjectionCase& c, std::ostream* os) { *os << InjectionName(c); }

std::vector<TInjectionCase> InjectionCases() {
  std::vector<TInjectionCase> out;
  for (TBuildTarget t : {TBuildTarget::SQLite, TBuildTarget::PostgreSQL, TBuildTarget::MySQL})
    for (std::size_t p = 0; p < Places().size(); ++p)
      for (std::size_t e = 0; e < Terminators().size(); ++e) out.push_back({t, p, e});
  return out;
}

class ScriptInjectionTest : public SurfaceFixture, public ::testing::WithParamInterface<TInjectionCase> {};

TEST_P(ScriptInjectionTest, NoNameRunsAStatementOfItsOwn) {
  const TBuildTarget target = GetParam().target;
  const TPlace& place = Places()[GetParam().place];
  const std::string hostile = Hostile(Terminators()[GetParam().terminator].text);
  TempFolder folder;
  TEngineClient client(target, "inject", folder);
  if (client.Address().empty()) GTEST_SKIP() << "run under ctest, which starts the database servers";
  client.Run(
      "CREATE TABLE victim (a INTEGER);\nINSERT INTO victim VALUES (1);\nINSERT INTO victim VALUES (2);\n");
  ASSERT_EQ(client.Query("SELECT count(*) FROM victim"), "2");

  TModel old, now;
  place.build(old, now, hostile);
  const std::string ddl = GenerateScript(old.surface, target, {}, ListTexts(old.surface.Entities)).Text();
  EXPECT_EQ(ddl.find('\0'), std::string::npos);
  client.Run(ddl);
  EXPECT_EQ(client.Query("SELECT count(*) FROM victim"), "2") << ddl;

  TStandardOpener opener;
  TDbSession session{TDatabaseConfig{}, opener};
  TModel scratch;
  TModelSchema was = SchemaOf(old.surface, target);
  if (place.fromDatabase) {
    client.Run("CREATE TABLE " + TDialect(target).Name(hostile) + " (Id INTEGER);\n");
    ASSERT_NO_THROW(was = SchemaOfDatabase(client.Address(), session, scratch.surface));
    std::erase_if(was.Tables, [](const TModelTable& t) { return t.Name == "victim"; });
  }
  const TSchemaDiff diff = CompareSchemas(std::move(was), SchemaOf(now.surface, target), {target, {}});
  // A target without domains has no rule to change.
  if (diff.Empty()) return;
  const std::string script = WriteMigration(diff, target, {place.allowDrop, true}).Text();
  EXPECT_EQ(script.find('\0'), std::string::npos);
  client.Run(script);
  EXPECT_EQ(client.Query("SELECT count(*) FROM victim"), "2") << script;
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, ScriptInjectionTest, ::testing::ValuesIn(InjectionCases()),
                         [](const ::testing::TestParamInfo<TInjectionCase>& info) {
                           return InjectionName(info.param);
                         });

}  // namespace
}  // namespace tavix::test
