// Importing generated schema scripts of 100 and 1,000 tables, written as a dump writes
// them: domains and an enum, tables of ten to fourteen columns of the common types, primary
// keys inline and in ALTER TABLE, a foreign key from each table to an earlier one (every
// third in ALTER TABLE, every fifth over a composite key), indexes, comments, grants and
// functions. Reading alone (the parse and the catalog) and the whole import (the model
// built by reverse engineering and arranged). SQLite dumps of 20,000 to 80,000 INSERTs show
// how the import grows with the number of statements.
#include <benchmark/benchmark.h>

#include <string>

#include "dbtools/PgScriptReader.h"
#include "dbtools/ScriptImport.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"

namespace {

using namespace tavix;

// Appends one statement after another, each naming only things written earlier, so the script
// would load in order. Nothing is random: the same count gives the same text, which keeps runs
// comparable.
std::string PostgresScript(int tables) {
  // The tables use amount, code and state as column types and some triggers call touch(), so these
  // come first. The semicolons inside the $$ body belong to the function and do not end its
  // statement.
  std::string sql =
      "-- generated\nSET client_encoding = 'UTF8';\n"
      "CREATE DOMAIN amount AS numeric(12,2) CHECK (VALUE >= 0);\n"
      "CREATE DOMAIN code AS varchar(12) NOT NULL;\n"
      "CREATE TYPE state AS ENUM ('new', 'open', 'closed');\n"
      "CREATE FUNCTION touch() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$;\n";
  // Twelve entries, matching the % 12 that picks from them below; change both together.
  const char* const types[] = {"integer",       "varchar(40)", "text",    "timestamp with time zone",
                               "numeric(10,2)", "boolean",     "amount",  "date",
                               "bigint",        "state",       "char(3)", "code"};
  for (int t = 0; t < tables; ++t) {
    const std::string name = "table_" + std::to_string(t);
    const bool composite = t % 5 == 0;
    // Every later column or constraint starts with its own comma, so id has to come first and no
    // comma is left dangling before the closing bracket.
    sql += "CREATE TABLE public." + name + " (\n    id integer NOT NULL";
    if (composite) sql += ",\n    part smallint NOT NULL";
    // Counts id but not the part and parent columns. For t = 3 it is 13: id and col_1 to col_12,
    // with col_1 taking types[4], numeric(10,2).
    const int columns = 10 + t % 5;
    for (int c = 1; c < columns; ++c) sql += ",\n    col_" + std::to_string(c) + " " + types[(t + c) % 12];
    // Table 0 has no earlier table to refer to, and % t would divide by zero.
    if (t > 0) {
      const int parent = (t * 7) % t;
      sql += ",\n    parent_id integer";
      if (parent % 5 == 0) sql += ",\n    parent_part smallint";
    }
    // Even tables declare their key here, odd ones in the ALTER TABLE after the closing bracket,
    // so a reader meets both forms.
    if (t % 2 == 0)
      sql += ",\n    CONSTRAINT " + name + "_pkey PRIMARY KEY (id" + (composite ? ", part" : "") + ")";
    sql += "\n);\n";
    if (t % 2 == 1)
      sql += "ALTER TABLE ONLY public." + name + " ADD CONSTRAINT " + name + "_pkey PRIMARY KEY (id);\n";
    if (t > 0) {
      const int parent = (t * 7) % t;
      const std::string ref = "table_" + std::to_string(parent);
      const std::string cols = parent % 5 == 0 ? "(parent_id, parent_part)" : "(parent_id)";
      const std::string refCols = parent % 5 == 0 ? "(id, part)" : "(id)";
      sql += "ALTER TABLE ONLY public." + name + " ADD CONSTRAINT " + name + "_parent_fkey FOREIGN KEY " +
             cols + " REFERENCES public." + ref + refCols + ";\n";
    }
    // There are at least ten columns, so col_1 exists in every table.
    sql += "CREATE INDEX " + name + "_col_1 ON public." + name + " USING btree (col_1);\n";
    sql += "COMMENT ON TABLE public." + name + " IS 'table " + std::to_string(t) + "';\n";
    sql += "GRANT SELECT ON TABLE public." + name + " TO PUBLIC;\n";
    if (t % 10 == 0)
      sql += "CREATE TRIGGER " + name + "_touch BEFORE UPDATE ON public." + name +
             " FOR EACH ROW EXECUTE FUNCTION touch();\n";
  }
  return sql;
}

// Here the keys stand inside CREATE TABLE, as SQLite's ALTER TABLE cannot add them. Odd columns
// are VARCHAR(40), even ones INTEGER.
std::string SqliteScript(int tables) {
  std::string sql = "BEGIN;\n";
  for (int t = 0; t < tables; ++t) {
    sql += "CREATE TABLE table_" + std::to_string(t) + " (id INTEGER PRIMARY KEY";
    for (int c = 1; c < 10; ++c) sql += ", col_" + std::to_string(c) + (c % 2 ? " VARCHAR(40)" : " INTEGER");
    if (t > 0) sql += ", parent_id INTEGER REFERENCES table_" + std::to_string((t * 7) % t) + " (id)";
    sql += ");\nCREATE INDEX table_" + std::to_string(t) + "_col_1 ON table_" + std::to_string(t) +
           " (col_1);\n";
  }
  return sql + "COMMIT;\n";
}

// A dump of one table's rows: one INSERT a line, as `sqlite3 .dump` writes them.
std::string SqliteInserts(int rows) {
  std::string sql = "BEGIN;\nCREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT, price REAL);\n";
  for (int r = 0; r < rows; ++r)
    sql += "INSERT INTO item VALUES(" + std::to_string(r) + ",'item " + std::to_string(r) + "'," +
           std::to_string(r % 1000) + ".5);\n";
  return sql + "COMMIT;\n";
}

void BM_ReadPostgresScript(benchmark::State& state) {
  // Built before the loop, so generating the text is not timed.
  const std::string script = PostgresScript(static_cast<int>(state.range(0)));
  std::size_t tables = 0;
  for (auto _ : state) {
    // The schema lives for one iteration, so freeing it is part of the measured time.
    const TPgScriptSchema schema = ReadPostgresScript(script);
    tables = schema.Catalog.Tables.size();
    benchmark::DoNotOptimize(tables);
  }
  state.counters["tables"] = static_cast<double>(tables);
  state.counters["script_kb"] = static_cast<double>(script.size()) / 1024.0;
}

// Shared by both dialects. The counters come from the last iteration's surface, read before it is
// destroyed.
void Import(benchmark::State& state, const std::string& script, TScriptDialect dialect) {
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  std::size_t relations = 0;
  std::size_t entities = 0;
  for (auto _ : state) {
    // A new surface each time, so no import meets the tables of the one before. The canvas is
    // declared first and therefore outlives the surface that points to it.
    TRecordingCanvas canvas;
    TDrawingSurface surface;
    surface.SetMeasureCanvas(&canvas);
    surface.SetSize(768, 960);
    ImportSqlScript(script, dialect, surface);
    entities = surface.Entities.Count();
    relations = surface.Relations.Count();
  }
  state.counters["entities"] = static_cast<double>(entities);
  state.counters["relations"] = static_cast<double>(relations);
}

void BM_ImportPostgresScript(benchmark::State& state) {
  // The script is a temporary made before Import starts timing, and it lives until that call
  // returns.
  Import(state, PostgresScript(static_cast<int>(state.range(0))), TScriptDialect::PostgreSql);
}

void BM_ImportSqliteScript(benchmark::State& state) {
  Import(state, SqliteScript(static_cast<int>(state.range(0))), TScriptDialect::Sqlite);
}

void BM_ImportSqliteInserts(benchmark::State& state) {
  Import(state, SqliteInserts(static_cast<int>(state.range(0))), TScriptDialect::Sqlite);
}

BENCHMARK(BM_ReadPostgresScript)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPostgresScript)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportSqliteScript)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportSqliteInserts)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
