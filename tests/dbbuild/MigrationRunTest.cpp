#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "dbbuild/BuildFixture.h"
#include "dbbuild/EvolveFixture.h"
#include "dbtools/DatabaseConfig.h"
#include "dbtools/DatabaseSchema.h"
#include "dbtools/DiffOutput.h"
#include "dbtools/DbSession.h"
#include "dbtools/DdlRun.h"
#include "dbtools/DdlScript.h"
#include "dbtools/DdlSelection.h"
#include "dbtools/MigrationScript.h"
#include "dbtools/drivers/StandardOpener.h"
#include "platform/TextRules.h"

namespace tavix::test {
namespace {

// A change kind on a target, as a case of its own; the old side is the old model or the
// database built from it, read back by reverse engineering.
struct TMigrationCase {
  TBuildTarget target;
  std::size_t change;  // in ChangeCases()
  bool fromDatabase;
  friend void PrintTo(const TMigrationCase& c, std::ostream* os) {
    *os << TargetInfo(c.target).Name << " " << ChangeCases()[c.change].name
        << (c.fromDatabase ? " from the database" : " from the model");
  }
};

std::string CaseName(const ::testing::TestParamInfo<TMigrationCase>& info) {
  return std::string(TargetInfo(info.param.target).Name) + "_" + ChangeCases()[info.param.change].name +
         (info.param.fromDatabase ? "_FromDatabase" : "");
}

std::vector<TMigrationCase> AllCases() {
  std::vector<TMigrationCase> out;
  for (bool fromDatabase : {false, true})
    for (TBuildTarget t : {TBuildTarget::SQLite, TBuildTarget::PostgreSQL, TBuildTarget::MySQL})
      for (std::size_t i = 0; i < ChangeCases().size(); ++i) out.push_back({t, i, fromDatabase});
  return out;
}

// A type as the catalog writes it and as the build writes it, brought to one spelling.
std::string Canonical(std::string type) {
  type = UpperAscii(type);
  const std::pair<const char*, const char*> same[] = {
      {"CHARACTER VARYING", "VARCHAR"}, {"CHARACTER", "CHAR"}, {"INTEGER", "INT"}, {"NUMERIC", "DECIMAL"}};
  for (const auto& [from, to] : same)
    if (type.rfind(from, 0) == 0) type = to + type.substr(std::string(from).size());
  // MariaDB shows a display width with its integers: INT(11), BIGINT(20).
  for (const char* integer : {"INT(", "BIGINT("})
    if (type.rfind(integer, 0) == 0 && type.back() == ')') type = type.substr(0, type.find('('));
  for (std::size_t at; (at = type.find(", ")) != std::string::npos;) type.erase(at + 1, 1);
  return type;
}

// Databases on a target for migrations to run on, and what the tests read back from them.
class MigrationDatabase : public SurfaceFixture {
 protected:
  // The address of a fresh, empty database on the target's server (a file for SQLite); empty
  // where no server runs (outside ctest, which starts them).
  std::string Fresh(const std::string& base) {
    const std::string name = base + "_" + std::to_string(getpid());
    if (target_ == TBuildTarget::SQLite) {
      const std::string path = folder_ / (name + ".db");
      sqlite3* db = nullptr;
      EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
      // A database file with its header written.
      sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      return path;
    }
    const bool pg = target_ == TBuildTarget::PostgreSQL;
    const char* dir = std::getenv(pg ? "TAVIX_PG_DIR" : "TAVIX_MARIADB_DIR");
    std::ifstream in(std::string(dir ? dir : pg ? "" : TAVIX_MARIADB_DIR) + "/port");
    std::string port;
    in >> port;
    if (port.empty()) return {};
    const std::string server = (pg ? "postgresql://tavix@127.0.0.1:" : "mysql://tavix@127.0.0.1:") + port + "/";
    IDatabase& admin = session_.Database(server + (pg ? "postgres" : ""));
    if (pg) {
      admin.ExecuteSql("DROP DATABASE IF EXISTS \"" + name + "\"");
      admin.ExecuteSql("CREATE DATABASE \"" + name + "\"");
    } else {
      admin.ExecuteSql("DROP DATABASE IF EXISTS `" + name + "`");
      admin.ExecuteSql("CREATE DATABASE `" + name + "` CHARACTER SET utf8mb4");
    }
    return server + name;
  }

  std::string Value(const TModelColumn& c, int row) const {
    const auto parts = ParseTypeSpec(c.Resolved);
    const std::string base = parts ? UpperAscii(parts->Base) : "";
    if (base == "INTEGER" || base == "INT" || base == "BIGINT" || base == "DECIMAL")
      return std::to_string(row);
    return TDialect::Literal("v" + std::to_string(row));
  }

  // Two rows in every table, parents first; a foreign key's copies take the parent's keys.
  void InsertRows(const TModelSchema& schema) {
    const TDialect d(target_);
    for (const char* table : {"Customer", "Order", "Memo"}) {
      const TModelTable* t = schema.Table(table);
      for (int row = 1; row <= 2; ++row) {
        std::vector<std::string> names, values;
        for (const auto& c : t->Columns) {
          names.push_back(d.Name(c.Name));
          values.push_back(Value(c, row));
        }
        std::string sql = "INSERT INTO " + d.TableName(t->Name) + " (";
        for (std::size_t i = 0; i < names.size(); ++i) sql += (i ? ", " : "") + names[i];
        sql += ") VALUES (";
        for (std::size_t i = 0; i < values.size(); ++i) sql += (i ? ", " : "") + values[i];
        Db().ExecuteSql(sql + ")");
      }
    }
  }

  // Fails unless `condition` holds, through a CHECK constraint every server enforces.
  void Expect(const std::string& condition) {
    Db().ExecuteSql("CREATE TEMPORARY TABLE tavix_rows_check (ok INTEGER CHECK (ok = 1))");
    try {
      Db().ExecuteSql("INSERT INTO tavix_rows_check SELECT CASE WHEN " + condition + " THEN 1 ELSE 0 END");
    } catch (const std::exception& e) {
      ADD_FAILURE() << condition << ": " << e.what();
    }
    Db().ExecuteSql("DROP TABLE tavix_rows_check");
  }

  void ExpectRowsKept(const TSchemaDiff& diff) {
    const TDialect d(target_);
    for (const auto& now : diff.New.Tables) {
      const TTableDiff* changed = nullptr;
      bool added = false;
      for (const auto& t : diff.Tables)
        if (t.New == &now) {
          changed = &t;
          added = t.Kind == TTableDiff::tdAdded;
        }
      if (added) continue;
      std::string condition = "(SELECT count(*) FROM " + d.TableName(now.Name) + ") = 2";
      for (const auto& c : now.Columns) {
        if (changed != nullptr && changed->OldColumnName(c.Name).empty()) continue;
        for (int row = 1; row <= 2; ++row)
          condition += " AND (SELECT count(*) FROM " + d.TableName(now.Name) + " WHERE " + d.Name(c.Name) + " = " +
                       Value(c, row) + ") = 1";
      }
      Expect(condition);
    }
  }

  // The catalog, read afresh, holds the new model's tables, columns, types, nullability,
  // keys and foreign keys. Column order is not compared: ADD COLUMN puts a column last.
  void ExpectCatalogIsTheModel(const TModelSchema& model) {
    TStandardOpener opener;
    TDbSession reader{TDatabaseConfig{}, opener};
    const TCatalog& catalog = reader.Database(address_).Catalog();
    std::set<std::string> tables, expected;
    for (const auto& t : catalog.Tables)
      if (!t.System) tables.insert(t.Name);
    for (const auto& t : model.Tables) expected.insert(t.Name);
    EXPECT_EQ(tables, expected);
    for (const auto& t : model.Tables) {
      SCOPED_TRACE(t.Name);
      const TTableDef* def = catalog.FindTable(t.Name);
      if (def == nullptr) continue;
      std::map<std::string, std::string> columns, wanted;
      std::vector<std::pair<int, std::string>> key;
      for (const auto& f : def->Fields) {
        columns[f.Name] = Canonical(f.UserType.empty() ? f.DeclaredType : f.UserType) +
                          (f.Nullable && f.KeyPosition == 0 ? " null" : " not null");
        if (f.KeyPosition > 0) key.emplace_back(f.KeyPosition, f.Name);
      }
      for (const auto& c : t.Columns) {
        const bool domain = target_ == TBuildTarget::PostgreSQL && c.Type != c.Resolved;
        // As the build writes it (an enum SQLite cannot hold is text).
        wanted[c.Name] = Canonical(domain ? c.Type : !c.Built.empty() ? c.Built : ComparableType(c.Resolved, target_)) +
                         (c.NotNull ? " not null" : " null");
      }
      EXPECT_EQ(columns, wanted);
      std::sort(key.begin(), key.end());
      std::vector<std::string> keyNames;
      for (const auto& k : key) keyNames.push_back(k.second);
      EXPECT_EQ(keyNames, t.PrimaryKey);
      std::set<std::string> fks, wantedFks;
      const auto text = [](const std::string& ref, const std::vector<std::string>& a,
                           const std::vector<std::string>& b) {
        std::string out = ref + ":";
        for (std::size_t i = 0; i < a.size(); ++i) out += a[i] + ">" + (i < b.size() ? b[i] : "?") + ",";
        return out;
      };
      for (const auto& fk : def->ForeignKeys) fks.insert(text(fk.RefTable, fk.Columns, fk.RefColumns));
      for (const auto& fk : t.ForeignKeys) wantedFks.insert(text(fk.RefTable, fk.Columns, fk.RefColumns));
      EXPECT_EQ(fks, wantedFks);
    }
  }

  // The database as reverse engineering reads it, by a session of its own (so its catalog
  // is read afresh).
  TModelSchema Reversed(const std::string& address = {}) {
    TStandardOpener opener;
    TDbSession reader{TDatabaseConfig{}, opener};
    TModel scratch;
    return SchemaOfDatabase(address.empty() ? address_ : address, reader, scratch.surface);
  }

  IDatabase& Db() { return session_.Database(address_); }

  TBuildTarget target_ = TBuildTarget::SQLite;
  TempFolder folder_;
  TStandardOpener opener_;
  TDbSession session_{TDatabaseConfig{}, opener_};
  std::string address_;
};

// Each change kind on each target: the old model is built into a fresh database and given
// rows, the migration runs, and the catalog read back must be the new model fact by fact,
// with the rows of every column both models have still there.
class MigrationRunTest : public MigrationDatabase, public ::testing::WithParamInterface<TMigrationCase> {
 protected:
  void SetUp() override {
    target_ = GetParam().target;
    address_ = Fresh("migrate");
    if (address_.empty()) GTEST_SKIP() << "run under ctest, which starts the database servers";
  }
};

TEST_P(MigrationRunTest, BringsTheOldDatabaseToTheNewModelKeepingRows) {
  const TChangeCase& change = ChangeCases()[GetParam().change];
  TModel was, now;
  BuildBaseModel(was);
  BuildBaseModel(now);
  change.change(now);

  TDatabaseExecutor executor(Db());
  const TRunResult built = RunScript(executor, GenerateScript(was.surface, target_, {}, ListTexts(was.surface.Entities)), {});
  ASSERT_TRUE(built.Ok()) << built.Message();
  InsertRows(SchemaOf(was.surface));

  const TSchemaDiff diff = CompareSchemas(SchemaOf(was.surface), SchemaOf(now.surface, target_), OptionsOf(change, target_));
  // Read from the database, the old side differs from the new model as the old model does
  // (as it is built: a target without domains has their types in the columns).
  const TSchemaDiff live = CompareSchemas(Reversed(), SchemaOf(now.surface, target_), OptionsOf(change, target_));
  TModelSchema asBuilt = SchemaOf(was.surface);
  asBuilt.FromDatabase = true;  // its domains' rules in the database's own words
  if (!TargetInfo(target_).CreateDomain)
    for (auto& t : asBuilt.Tables)
      for (auto& c : t.Columns) c.Type = c.Resolved;
  EXPECT_EQ(DiffLines(live), DiffLines(CompareSchemas(std::move(asBuilt), SchemaOf(now.surface), OptionsOf(change, target_))));
  const TSchemaDiff& used = GetParam().fromDatabase ? live : diff;
  const TMigrationScript script = WriteMigration(used, target_, {true, true});
  // A change the target cannot hold (a domain's rule without domains), or one a database
  // does not tell (its rule in its own words), leaves nothing to do.
  ASSERT_EQ(script.Steps.empty(), used.Empty()) << script.Text();
  if (used.Empty()) return;
  const TRunResult run = RunMigration(executor, script, {});
  ASSERT_TRUE(run.Ok()) << run.Message() << "\n" << script.Text();

  ExpectCatalogIsTheModel(diff.New);
  ExpectRowsKept(diff);
  // Read back, the database is the new model.
  EXPECT_EQ(DiffLines(CompareSchemas(Reversed(), SchemaOf(now.surface, target_), {target_, {}})),
            std::vector<std::string>{"No differences."});
  if (HasFailure()) ADD_FAILURE() << script.Text();
}

INSTANTIATE_TEST_SUITE_P(ChangeKinds, MigrationRunTest, ::testing::ValuesIn(AllCases()), CaseName);

// A name of 70 characters from its start: past PostgreSQL's 63 bytes and MySQL's 64
// characters, so the build shortens it there.
std::string Long(const std::string& start) {
  std::string name = start;
  while (name.size() < 70) name += "Part";
  return name.substr(0, 70);
}
const std::string kShipment = Long("ShipmentRecord");
const std::string kInstructions = Long("DeliveryInstruction");

// The base model and a table of a long name with a column of a long name, which Customer
// refers to by a foreign key.
void BuildLongModel(TModel& m) {
  BuildBaseModel(m);
  TEntity* shipment = m.Entity(kShipment);
  TModel::Key(shipment, "ShipmentId", "Integer");
  TModel::Column(shipment, kInstructions, "VarChar(40)");
  m.Relate(m.Find("Customer"), shipment);
}

// A change to a model with names too long for the target, on that target.
struct TLongNameCase {
  TBuildTarget target;
  const char* name;
  std::function<void(TModel&)> change;
  friend void PrintTo(const TLongNameCase& c, std::ostream* os) { *os << TargetInfo(c.target).Name << " " << c.name; }
};

std::vector<TLongNameCase> LongNameCases() {
  const std::pair<const char*, std::function<void(TModel&)>> changes[] = {
      {"AddColumnAndTable",
       [](TModel& m) {
         TModel::Column(m.Find(kShipment), Long("ReturnAuthorization"), "VarChar(20)");
         TEntity* contract = m.Entity(Long("CarrierContract"));
         TModel::Key(contract, "ContractNo", "Integer");
         TModel::Column(contract, Long("CarrierContactAddress"), "VarChar(60)");
         m.Relate(m.Find(kShipment), contract);
       }},
      {"WidenLongColumn",
       [](TModel& m) {
         TEntity* shipment = m.Find(kShipment);
         shipment->ChangeColumnType(false, TModel::Position(shipment->Attributes(), kInstructions), "VarChar(80)");
       }},
      {"RefuseNullsInLongColumn",  // SQLite rebuilds the table
       [](TModel& m) {
         TEntity* shipment = m.Find(kShipment);
         shipment->Attributes().Object(TModel::Position(shipment->Attributes(), kInstructions))->AllowNulls = false;
       }},
  };
  std::vector<TLongNameCase> out;
  for (TBuildTarget t : {TBuildTarget::SQLite, TBuildTarget::PostgreSQL, TBuildTarget::MySQL})
    for (const auto& [name, change] : changes) out.push_back({t, name, change});
  return out;
}

// The build gives tables and columns whose names are too long for the target shorter names
// of its own; the migration must address them by those: run on a database built from the old
// model, it leaves the database a build of the new model makes.
class LongNameMigrationTest : public MigrationDatabase, public ::testing::WithParamInterface<TLongNameCase> {
 protected:
  void SetUp() override {
    target_ = GetParam().target;
    address_ = Fresh("migrate_long");
    if (address_.empty()) GTEST_SKIP() << "run under ctest, which starts the database servers";
  }
};

TEST_P(LongNameMigrationTest, AddressesTablesAndColumnsByTheNamesTheBuildGave) {
  TModel was, now;
  BuildLongModel(was);
  BuildLongModel(now);
  GetParam().change(now);

  TDatabaseExecutor executor(Db());
  const TRunResult built = RunScript(executor, GenerateScript(was.surface, target_, {}, ListTexts(was.surface.Entities)), {});
  ASSERT_TRUE(built.Ok()) << built.Message();
  const TSchemaDiff diff = CompareSchemas(SchemaOf(was.surface), SchemaOf(now.surface, target_), {target_, {}});
  ASSERT_FALSE(diff.Empty());
  const TMigrationScript script = WriteMigration(diff, target_, {true, true});
  const TRunResult run = RunMigration(executor, script, {});
  ASSERT_TRUE(run.Ok()) << run.Message() << "\n" << script.Text();

  const std::string fresh = Fresh("built_long");
  TDatabaseExecutor builder(session_.Database(fresh));
  const TRunResult direct = RunScript(builder, GenerateScript(now.surface, target_, {}, ListTexts(now.surface.Entities)), {});
  ASSERT_TRUE(direct.Ok()) << direct.Message();
  EXPECT_EQ(DiffLines(CompareSchemas(Reversed(), Reversed(fresh), {target_, {}})),
            std::vector<std::string>{"No differences."})
      << script.Text();
}

// Read back, a database built from a model of long names is that model; the migration from
// it to the changed model drops nothing and leaves what a build of the changed model makes.
TEST_P(LongNameMigrationTest, ComparesTheBuiltDatabaseByTheNamesTheBuildGave) {
  TModel was, now;
  BuildLongModel(was);
  BuildLongModel(now);
  GetParam().change(now);

  TDatabaseExecutor executor(Db());
  const TRunResult built =
      RunScript(executor, GenerateScript(was.surface, target_, {}, ListTexts(was.surface.Entities)), {});
  ASSERT_TRUE(built.Ok()) << built.Message();
  EXPECT_EQ(DiffLines(CompareSchemas(Reversed(), SchemaOf(was.surface, target_), {target_, {}})),
            std::vector<std::string>{"No differences."});

  const TSchemaDiff live = CompareSchemas(Reversed(), SchemaOf(now.surface, target_), {target_, {}});
  const TMigrationScript script = WriteMigration(live, target_, {true, true});
  for (const TTableDiff& t : live.Tables) EXPECT_NE(t.Kind, TTableDiff::tdDropped) << script.Text();
  const TRunResult run = RunMigration(executor, script, {});
  ASSERT_TRUE(run.Ok()) << run.Message() << "\n" << script.Text();
  EXPECT_EQ(DiffLines(CompareSchemas(Reversed(), SchemaOf(now.surface, target_), {target_, {}})),
            std::vector<std::string>{"No differences."})
      << script.Text();
}

// A composite foreign key declared in another order than the key it refers to: read back,
// the model lists its pairs in the key's order, yet it is the database's key, known by its
// name, so that a migration dropping it names the constraint the database has.
TEST_F(MigrationDatabase, AForeignKeyDeclaredInAnotherOrderIsTheDatabasesByName) {
  target_ = TBuildTarget::PostgreSQL;
  address_ = Fresh("fk_order");
  if (address_.empty()) GTEST_SKIP() << "run under ctest, which starts the database servers";
  Db().ExecuteSql(
      "CREATE TABLE offer (offerid integer, productid integer, PRIMARY KEY (offerid, productid))");
  Db().ExecuteSql(
      "CREATE TABLE detail (id integer PRIMARY KEY, offerid integer, productid integer, CONSTRAINT fk_offer "
      "FOREIGN KEY (productid, offerid) REFERENCES offer (productid, offerid))");
  const TModelSchema live = Reversed();
  TModelSchema wanted = live;
  const TModelTable* detail = live.Table("detail");
  ASSERT_NE(detail, nullptr);
  ASSERT_EQ(detail->ForeignKeys.size(), 1u);
  EXPECT_EQ(detail->ForeignKeys[0].Constraint, "fk_offer");
  for (auto& t : wanted.Tables) t.ForeignKeys.clear();
  const TSchemaDiff diff = CompareSchemas(live, std::move(wanted), {target_, {}});
  const TMigrationScript script = WriteMigration(diff, target_, {});
  TDatabaseExecutor executor(Db());
  const TRunResult run = RunMigration(executor, script, {});
  ASSERT_TRUE(run.Ok()) << run.Message() << "\n" << script.Text();
  EXPECT_TRUE(Reversed().Table("detail")->ForeignKeys.empty()) << script.Text();
}

INSTANTIATE_TEST_SUITE_P(LongNames, LongNameMigrationTest, ::testing::ValuesIn(LongNameCases()),
                         [](const ::testing::TestParamInfo<TLongNameCase>& info) {
                           return std::string(TargetInfo(info.param.target).Name) + "_" + info.param.name;
                         });

}  // namespace
}  // namespace tavix::test

namespace tavix::test {
namespace {

// SQLite's rebuild runs with foreign keys off; a row they refuse when the rebuild is done
// fails the check and undoes the whole script.
TEST(SqliteMigration, ARowTheForeignKeysRefuseUndoesTheRebuild) {
  TempFolder folder;
  const std::string path = folder / "orphan.db";
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  sqlite3_exec(raw, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
  sqlite3_close(raw);

  TModel was, now;
  BuildBaseModel(was);
  BuildBaseModel(now);
  TEntity* order = now.Find("Order");
  order->ChangeColumnType(false, TModel::Position(order->Attributes(), "Note"), "VarChar(60)");

  TStandardOpener opener;
  TDbSession session{TDatabaseConfig{}, opener};
  TDatabaseExecutor executor(session.Database(path));
  ASSERT_TRUE(
      RunScript(executor,
                GenerateScript(was.surface, TBuildTarget::SQLite, {}, ListTexts(was.surface.Entities)), {})
          .Ok());
  executor.ExecuteSql("PRAGMA foreign_keys = OFF");
  executor.ExecuteSql("INSERT INTO \"Order\" (OrderNo, Note, CustomerId) VALUES (1, 'orphan', 99)");

  const TSchemaDiff diff = CompareSchemas(SchemaOf(was.surface), SchemaOf(now.surface), {TBuildTarget::SQLite, {}});
  const TMigrationScript script = WriteMigration(diff, TBuildTarget::SQLite, {});
  std::vector<std::string> heard;
  const TRunResult run = RunMigration(executor, script, [&](const std::string& line) { heard.push_back(line); });
  EXPECT_FALSE(run.Ok());
  EXPECT_NE(run.Message().find("tavix_foreign_key_check"), std::string::npos) << run.Message();

  // Nothing of it stayed: Note keeps its old type, the row is there, foreign keys are on again.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = 'Order'", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  EXPECT_NE(sql.find("VARCHAR(30)"), std::string::npos) << sql;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM \"Order\" WHERE CustomerId = 99", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_NO_THROW(executor.ExecuteSql("INSERT INTO Customer (CustomerId, Name) VALUES (5, 'x')"));
  EXPECT_THROW(executor.ExecuteSql("INSERT INTO \"Order\" (OrderNo, CustomerId) VALUES (2, 77)"), std::exception);
}

}  // namespace
}  // namespace tavix::test
