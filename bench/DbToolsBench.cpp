// Reverse engineering generated databases of 100, 1,000 and 10,000 tables of ten columns,
// each table from the second on with a foreign key to the one before it, from SQLite files,
// a throw-away PostgreSQL cluster and a throw-away MariaDB server on loopback; and each
// driver's catalog read alone. --pg-tables=N adds PostgreSQL runs of N tables (100,000 is
// measured so, by hand: making the database takes minutes).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <mysql.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dbtools/DbSession.h"
#include "dbtools/ReverseEngineer.h"
#include "dbtools/drivers/SqliteDatabase.h"
#include "dbtools/drivers/StandardOpener.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"

namespace {

using namespace tavix;

const std::string kDir = (std::filesystem::temp_directory_path() / "tavix-dbbench").string();

// Tables first to last - 1 of a database: ten columns, the first the key; from the second
// table on, col_2 refers to the table before. The same text for every kind.
std::string CreateTables(int first, int last) {
  std::string sql;
  for (int t = first; t < last; ++t) {
    sql += "CREATE TABLE table_" + std::to_string(t) + " (id integer PRIMARY KEY";
    for (int c = 1; c < 10; ++c) sql += ", col_" + std::to_string(c) + (c % 2 ? " varchar(40)" : " integer");
    if (t > 0) sql += ", FOREIGN KEY (col_2) REFERENCES table_" + std::to_string(t - 1) + " (id)";
    sql += ");";
  }
  return sql;
}

std::string SqliteFile(int tables) {
  const std::string path = kDir + "/bench_fk_" + std::to_string(tables) + ".sqlite";
  if (!std::filesystem::exists(path)) ExecuteSqlite(path, "BEGIN;" + CreateTables(0, tables) + "COMMIT;");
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

std::string MakePgDatabase(int tables) {
  const std::string port = PgPort();
  if (port.empty()) return {};
  const std::string name = "bench_fk_" + std::to_string(tables);
  PGconn* admin = PQconnectdb(("host=127.0.0.1 user=tavix dbname=postgres port=" + port).c_str());
  PQclear(PQexec(admin, ("DROP DATABASE IF EXISTS " + name).c_str()));
  PQclear(PQexec(admin, ("CREATE DATABASE " + name).c_str()));
  PQfinish(admin);
  PGconn* conn = PQconnectdb(("host=127.0.0.1 user=tavix port=" + port + " dbname=" + name).c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  // A thousand tables a transaction: every new table holds a lock until the commit.
  for (int first = 0; ok && first < tables; first += 1000) {
    PGresult* r =
        PQexec(conn, ("BEGIN;" + CreateTables(first, std::min(tables, first + 1000)) + "COMMIT;").c_str());
    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
  }
  PQfinish(conn);
  return ok ? "postgresql://tavix@127.0.0.1:" + port + "/" + name : std::string();
}

// Made once per size for the whole program.
const std::string& PgDatabase(int tables) {
  static std::map<int, std::string> made;
  const auto it = made.find(tables);
  if (it != made.end()) return it->second;
  return made[tables] = MakePgDatabase(tables);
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

std::string MakeMariaDbDatabase(int tables) {
  const std::string port = MariaDbPort();
  if (port.empty()) return {};
  const std::string name = "bench_fk_" + std::to_string(tables);
  MYSQL* conn = mysql_init(nullptr);
  if (!mysql_real_connect(conn, "127.0.0.1", "tavix", nullptr, nullptr,
                          static_cast<unsigned>(std::stoul(port)), nullptr, CLIENT_MULTI_STATEMENTS)) {
    mysql_close(conn);
    return {};
  }
  const std::string sql = "DROP DATABASE IF EXISTS " + name + "; CREATE DATABASE " + name + "; USE " + name +
                          ";" + CreateTables(0, tables);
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
  Run(state, PgDatabase(static_cast<int>(state.range(0))));
}

void BM_ReverseEngineerMariaDb(benchmark::State& state) {
  std::filesystem::create_directories(kDir);
  Run(state, MariaDbDatabase(static_cast<int>(state.range(0))));
}

// The driver alone: a new session reads the whole catalog, without building a model.
void Catalog(benchmark::State& state, const std::string& database) {
  if (database.empty()) {
    state.SkipWithError("no database");
    return;
  }
  TStandardOpener opener;
  int queries = 0;
  std::size_t fields = 0;
  std::size_t foreignKeys = 0;
  for (auto _ : state) {
    TDbSession session(TDatabaseConfig{}, opener);
    const TCatalog& catalog = session.Database(database).Catalog();
    fields = foreignKeys = 0;
    for (const auto& t : catalog.Tables) {
      fields += t.Fields.size();
      foreignKeys += t.ForeignKeys.size();
    }
    queries = session.Database(database).CatalogQueries();
  }
  state.counters["catalog_queries"] = queries;
  state.counters["fields"] = static_cast<double>(fields);
  state.counters["foreign_keys"] = static_cast<double>(foreignKeys);
}

void BM_SqliteCatalog(benchmark::State& state) {
  std::filesystem::create_directories(kDir);
  Catalog(state, SqliteFile(static_cast<int>(state.range(0))));
}

void BM_PostgresCatalog(benchmark::State& state) {
  std::filesystem::create_directories(kDir);
  Catalog(state, PgDatabase(static_cast<int>(state.range(0))));
}

void BM_MariaDbCatalog(benchmark::State& state) {
  std::filesystem::create_directories(kDir);
  Catalog(state, MariaDbDatabase(static_cast<int>(state.range(0))));
}

#define TAVIX_SIZES ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_SqliteCatalog) TAVIX_SIZES;
BENCHMARK(BM_ReverseEngineerSqlite) TAVIX_SIZES;
BENCHMARK(BM_PostgresCatalog) TAVIX_SIZES;
BENCHMARK(BM_ReverseEngineerPostgres) TAVIX_SIZES;
BENCHMARK(BM_MariaDbCatalog) TAVIX_SIZES;
BENCHMARK(BM_ReverseEngineerMariaDb) TAVIX_SIZES;

}  // namespace

// --pg-tables=N (any number of times) adds PostgreSQL runs of N tables.
int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--pg-tables=", 0) == 0) {
      const long n = std::stol(arg.substr(12));
      benchmark::RegisterBenchmark("BM_PostgresCatalog", BM_PostgresCatalog)
          ->Arg(n)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("BM_ReverseEngineerPostgres", BM_ReverseEngineerPostgres)
          ->Arg(n)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
