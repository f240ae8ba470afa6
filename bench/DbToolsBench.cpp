// Reverse engineering generated databases of 100 and 1,000 tables of ten columns, from
// SQLite files and from a throw-away PostgreSQL cluster on loopback; and of 100, 1,000 and
// 10,000 tables, each with a foreign key to the one before it, from a throw-away MariaDB
// server on loopback.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <mysql.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "dbtools/DbSession.h"
#include "dbtools/ReverseEngineer.h"
#include "dbtools/drivers/MariaDbDatabase.h"
#include "dbtools/drivers/SqliteDatabase.h"
#include "dbtools/drivers/StandardOpener.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"

namespace {

using namespace tavix;

const std::string kDir = (std::filesystem::temp_directory_path() / "tavix-dbbench").string();

std::string CreateTables(int tables) {
  std::string sql = "BEGIN;";
  for (int t = 0; t < tables; ++t) {
    sql += "CREATE TABLE table_" + std::to_string(t) + " (id integer PRIMARY KEY";
    for (int c = 1; c < 10; ++c) sql += ", col_" + std::to_string(c) + (c % 2 ? " varchar(40)" : " integer");
    sql += ");";
  }
  return sql + "COMMIT;";
}

std::string SqliteFile(int tables) {
  const std::string path = kDir + "/bench_" + std::to_string(tables) + ".sqlite";
  if (!std::filesystem::exists(path)) ExecuteSqlite(path, CreateTables(tables));
  return path;
}

// Starts the cluster once for the whole program; stopped at exit.
std::string PgPort() {
  static const std::string port = [] {
    const std::string dir = kDir + "/pg";
    if (std::system(("bash " TAVIX_PG_FIXTURE " start " + dir + " >/dev/null").c_str()) != 0)
      return std::string();
    std::atexit([] {
      [[maybe_unused]] int rc = std::system(("bash " TAVIX_PG_FIXTURE " stop " + kDir + "/pg").c_str());
    });
    std::ifstream in(dir + "/port");
    std::string p;
    in >> p;
    return p;
  }();
  return port;
}

std::string PgDatabase(int tables) {
  const std::string port = PgPort();
  if (port.empty()) return {};
  const std::string name = "bench_" + std::to_string(tables);
  PGconn* admin = PQconnectdb(("host=127.0.0.1 user=tavix dbname=postgres port=" + port).c_str());
  PQclear(PQexec(admin, ("DROP DATABASE IF EXISTS " + name).c_str()));
  PQclear(PQexec(admin, ("CREATE DATABASE " + name).c_str()));
  PQfinish(admin);
  PGconn* conn = PQconnectdb(("host=127.0.0.1 user=tavix port=" + port + " dbname=" + name).c_str());
  PQclear(PQexec(conn, CreateTables(tables).c_str()));
  PQfinish(conn);
  return "postgresql://tavix@127.0.0.1:" + port + "/" + name;
}

// Starts the MariaDB server once for the whole program; stopped at exit.
std::string MariaDbPort() {
  static const std::string port = [] {
    const std::string dir = kDir + "/mariadb";
    if (std::system(("bash " TAVIX_MARIADB_FIXTURE " start " + dir + " >/dev/null").c_str()) != 0)
      return std::string();
    std::atexit([] {
      [[maybe_unused]] int rc =
          std::system(("bash " TAVIX_MARIADB_FIXTURE " stop " + kDir + "/mariadb").c_str());
    });
    std::ifstream in(dir + "/port");
    std::string p;
    in >> p;
    return p;
  }();
  return port;
}

// Ten columns, the first the key; from the second table on, col_2 refers to the table before.
std::string MakeMariaDbDatabase(int tables) {
  const std::string port = MariaDbPort();
  if (port.empty()) return {};
  const std::string name = "bench_" + std::to_string(tables);
  MYSQL* conn = mysql_init(nullptr);
  if (!mysql_real_connect(conn, "127.0.0.1", "tavix", nullptr, nullptr,
                          static_cast<unsigned>(std::stoul(port)), nullptr, CLIENT_MULTI_STATEMENTS)) {
    mysql_close(conn);
    return {};
  }
  std::string sql = "DROP DATABASE IF EXISTS " + name + "; CREATE DATABASE " + name + "; USE " + name + ";";
  for (int t = 0; t < tables; ++t) {
    sql += "CREATE TABLE table_" + std::to_string(t) + " (id int PRIMARY KEY";
    for (int c = 1; c < 10; ++c) sql += ", col_" + std::to_string(c) + (c % 2 ? " varchar(40)" : " int");
    if (t > 0) sql += ", FOREIGN KEY (col_2) REFERENCES table_" + std::to_string(t - 1) + " (id)";
    sql += ");";
  }
  bool ok = mysql_real_query(conn, sql.data(), sql.size()) == 0;
  while (ok) {
    if (MYSQL_RES* r = mysql_store_result(conn)) mysql_free_result(r);
    const int next = mysql_next_result(conn);
    if (next < 0) break;
    ok = next == 0;
  }
  mysql_close(conn);
  return ok ? "mysql://tavix@127.0.0.1:" + port + "/" + name : std::string();
}

// Made once per size for the whole program (10,000 tables take minutes to create).
const std::string& MariaDbDatabase(int tables) {
  static std::map<int, std::string> made;
  const auto it = made.find(tables);
  if (it != made.end()) return it->second;
  return made[tables] = MakeMariaDbDatabase(tables);
}

void Run(benchmark::State& state, const std::string& database) {
  if (database.empty()) {
    state.SkipWithError("no database");
    return;
  }
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  TStandardOpener opener;
  int queries = 0;
  for (auto _ : state) {
    TDbSession session(TDatabaseConfig{}, opener);
    TDbTable table(session);
    TRecordingCanvas canvas;
    TDrawingSurface surface;
    surface.SetMeasureCanvas(&canvas);
    surface.SetSize(1000, 100);
    ReverseEngineer(database, session, table, surface);
    queries = session.Database(database).CatalogQueries();
    benchmark::DoNotOptimize(surface.Entities.Count());
  }
  state.counters["catalog_queries"] = queries;
  state.counters["tables"] = static_cast<double>(state.range(0));
}

void BM_ReverseEngineerSqlite(benchmark::State& state) {
  std::filesystem::create_directories(kDir);
  Run(state, SqliteFile(static_cast<int>(state.range(0))));
}

void BM_ReverseEngineerPostgres(benchmark::State& state) {
  std::filesystem::create_directories(kDir);
  static std::string db100, db1000;
  std::string& db = state.range(0) == 100 ? db100 : db1000;
  if (db.empty()) db = PgDatabase(static_cast<int>(state.range(0)));
  Run(state, db);
}

void BM_ReverseEngineerMariaDb(benchmark::State& state) {
  std::filesystem::create_directories(kDir);
  const std::string& db = MariaDbDatabase(static_cast<int>(state.range(0)));
  Run(state, db);
}

// The driver alone: a new connection reads the whole catalog, without building a model.
void BM_MariaDbCatalog(benchmark::State& state) {
  const std::string& db = MariaDbDatabase(static_cast<int>(state.range(0)));
  if (db.empty()) {
    state.SkipWithError("no database");
    return;
  }
  const TDatabaseSpec dbEntry = ParseMySqlAddress(db);
  int queries = 0;
  std::size_t fields = 0;
  for (auto _ : state) {
    TMariaDbDatabase conn(dbEntry, nullptr);
    fields = 0;
    for (const auto& t : conn.TableNames(false)) fields += conn.Fields(t).size();
    queries = conn.CatalogQueries();
  }
  state.counters["catalog_queries"] = queries;
  state.counters["fields"] = static_cast<double>(fields);
}

BENCHMARK(BM_ReverseEngineerSqlite)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReverseEngineerPostgres)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MariaDbCatalog)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReverseEngineerMariaDb)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
