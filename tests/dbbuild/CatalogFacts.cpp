/*
 * Reads the schema of a live SQLite, PostgreSQL or MariaDB database into a set of text facts and
 * compares two such sets for the tests. Each source class runs its own catalog queries through
 * Rows but selects the same three row layouts, so that Shape can word the facts alike for all
 * kinds. PostgreSQL and MariaDB then add facts that the three layouts do not hold.
 * ExpectSameSchema takes two finished sets and holds their differences against a list of allowed
 * ones. Errors go through EXPECT macros, so a test is marked as failed but runs on.
 */
#include "dbbuild/CatalogFacts.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace tavix::test {

namespace {

using TRows = std::vector<std::vector<std::string>>;

// The facts of the three shapes every kind's catalog queries give:
//   relations: name, what it is ("table", "view", "partition of T", ...)
//   columns:   table, column, position, type, nullable ("1" or "0")
//   keys:      table, constraint, 'p', 'f' or 'u' (unique), place in the key, column,
//              referenced table, referenced column
TFacts Shape(const TRows& relations, const TRows& columns, const TRows& keys) {
  TFacts facts;
  // A partition arrives as "partition of Orders"; cutting the first 9 characters leaves " of
  // Orders", so relation P gives "partition P of Orders". Other words, such as "view", go before
  // the name unchanged.
  for (const auto& r : relations)
    facts.insert(r[1] == "table"                       ? "table " + r[0]
                 : r[1].rfind("partition of ", 0) == 0 ? "partition " + r[0] + r[1].substr(9)
                                                       : r[1] + " " + r[0]);
  // Column places counted from 1 in the table's order, whatever the catalog numbers.
  std::map<std::string, std::vector<std::pair<long, const std::vector<std::string>*>>> byTable;
  for (const auto& c : columns) byTable[c[0]].emplace_back(std::stol(c[2]), &c);
  for (auto& [table, list] : byTable) {
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The index replaces the catalog's number: SQLite counts from 0 and PostgreSQL keeps a gap for
    // a dropped column, so positions 1, 3, 4 become #1, #2, #3. Place, type and nullability are
    // separate facts, so a changed type leaves the other two equal.
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& c = *list[i].second;
      const std::string column = "column " + table + "." + c[1];
      facts.insert(column + " #" + std::to_string(i + 1));
      facts.insert(column + " type " + c[3]);
      facts.insert(column + (c[4] == "1" ? " null" : " not null"));
    }
  }
  struct TKey {
    std::string table, kind, parent;
    std::vector<std::pair<long, std::pair<std::string, std::string>>> pairs;
  };
  std::map<std::pair<std::string, std::string>, TKey> byKey;
  // The rows of one key share table and constraint name and meet in one entry, whatever their
  // order. The constraint name serves only for this grouping and stays out of the facts, so two
  // databases may name the same key differently.
  for (const auto& k : keys) {
    TKey& key = byKey[{k[0], k[1]}];
    key.table = k[0];
    key.kind = k[2];
    key.parent = k[5];
    key.pairs.push_back({std::stol(k[3]), {k[4], k[6]}});
  }
  // A unique key over the primary key's columns is the primary key's index.
  std::map<std::string, std::set<std::string>> primary;
  // All primary keys are collected before a key fact is worded, because `byKey` is ordered by name
  // and a unique key can come ahead of its table's primary key.
  for (const auto& [id, key] : byKey)
    if (key.kind == "p")
      for (const auto& [place, pair] : key.pairs) primary[key.table].insert(pair.first);
  for (auto& [id, key] : byKey) {
    std::sort(key.pairs.begin(), key.pairs.end());
    std::string own;
    std::string refs;
    std::set<std::string> columns;
    for (const auto& [place, pair] : key.pairs) {
      own += (own.empty() ? "" : ", ") + pair.first;
      refs += (refs.empty() ? "" : ", ") + pair.second;
      columns.insert(pair.first);
    }
    // The comparison with the primary key uses sets, so a unique key over (b, a) is dropped beside
    // a primary key (a, b). For a table without a primary key the lookup gives an empty set, and
    // its unique keys stay.
    if (key.kind == "p")
      facts.insert("primary key " + key.table + " (" + own + ")");
    else if (key.kind == "f")
      facts.insert("foreign key " + key.table + " (" + own + ") references " + key.parent + " (" + refs +
                   ")");
    else if (columns != primary[key.table])
      facts.insert("unique " + key.table + " (" + own + ")");
  }
  return facts;
}

class TSqliteCatalog : public TCatalogSource {
 public:
  explicit TSqliteCatalog(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK) << path;
  }
  ~TSqliteCatalog() override { sqlite3_close(db_); }

  TRows Rows(const std::string& sql) override {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    TRows rows;
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const auto* text = sqlite3_column_text(st, i);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
  }

  void Execute(const std::string& sql) override {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
  }

  TFacts Facts() override {
    const std::string from = " FROM sqlite_master m, ";
    const std::string where = " WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";
    return Shape(
        Rows("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE "
             "'sqlite\\_%' ESCAPE '\\'"),
        Rows("SELECT m.name, p.name, p.cid, upper(p.type), CASE WHEN p.\"notnull\" THEN 0 ELSE 1 END" + from +
             "pragma_table_info(m.name) p" + where),
        Rows("SELECT m.name, 'primary', 'p', p.pk, p.name, '', ''" + from + "pragma_table_info(m.name) p" +
             where +
             " AND p.pk > 0 UNION ALL SELECT m.name, f.id, 'f', f.seq, f.\"from\", f.\"table\", "
             "f.\"to\"" +
             from + "pragma_foreign_key_list(m.name) f" + where +
             " UNION ALL SELECT m.name, l.name, 'u', i.seqno, i.name, '', ''" + from +
             "pragma_index_list(m.name) l, pragma_index_info(l.name) i" + where +
             " AND l.\"unique\" AND l.origin <> 'pk'"));
  }

 private:
  sqlite3* db_ = nullptr;
};

class TPostgresCatalog : public TCatalogSource {
 public:
  TPostgresCatalog(const std::string& port, const std::string& db) {
    // The two arrays run in parallel and end with a null pointer. The final 0 turns off the
    // expansion of dbname, so the name is taken literally even where it looks like a connection
    // string.
    const char* keys[] = {"host", "port", "user", "dbname", nullptr};
    const char* values[] = {"127.0.0.1", port.c_str(), "tavix", db.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 0);
    EXPECT_EQ(PQstatus(conn_), CONNECTION_OK) << PQerrorMessage(conn_);
  }
  ~TPostgresCatalog() override { PQfinish(conn_); }

  TRows Rows(const std::string& sql) override {
    PGresult* r = PQexec(conn_, sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(conn_) << sql;
    TRows rows;
    for (int i = 0; i < PQntuples(r); ++i) {
      std::vector<std::string> row;
      for (int c = 0; c < PQnfields(r); ++c) row.emplace_back(PQgetvalue(r, i, c));
      rows.push_back(std::move(row));
    }
    PQclear(r);
    return rows;
  }

  void Execute(const std::string& sql) override {
    // PQexec sends the whole text at once and returns the result of the last statement run.
    // PGRES_COMMAND_OK stands for a statement that returns no rows, so the text must not end with
    // a SELECT.
    PGresult* r = PQexec(conn_, sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn_);
    PQclear(r);
  }

  TFacts Facts() override {
    // This piece holds a join and the WHERE, so each query must name pg_class as `c` before it,
    // and later conditions must start with AND.
    const std::string user =
        " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname NOT IN ('pg_catalog', "
        "'information_schema') AND n.nspname NOT LIKE 'pg_toast%'";
    // A partition's columns and keys are its table's: only the partition itself is a fact.
    const std::string whole = " AND c.relkind IN ('r', 'p') AND NOT c.relispartition";
    // relispartition is tested before relkind, since a partition is also an ordinary or a
    // partitioned table. WITH ORDINALITY numbers the key columns from 1 and confkey[x.n] takes the
    // referenced column at the same place, so a key over several columns keeps its pairs. Unique
    // keys come from pg_index, which covers unique constraints and plain unique indexes alike.
    TFacts facts = Shape(
        Rows(
            "SELECT c.relname, CASE WHEN c.relispartition THEN 'partition of ' || (SELECT p.relname FROM "
            "pg_inherits i JOIN pg_class p ON p.oid = i.inhparent WHERE i.inhrelid = c.oid) WHEN c.relkind = "
            "'p' THEN 'partitioned table' WHEN c.relkind = 'v' THEN 'view' WHEN c.relkind = 'm' THEN "
            "'materialized view' WHEN c.relkind = 'f' THEN 'foreign table' ELSE 'table' END FROM pg_class c" +
            user + " AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"),
        Rows("SELECT c.relname, a.attname, a.attnum, format_type(a.atttypid, a.atttypmod), CASE WHEN "
             "a.attnotnull THEN 0 ELSE 1 END FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid" +
             user + whole + " AND a.attnum > 0 AND NOT a.attisdropped"),
        Rows(
            "SELECT c.relname, k.conname, k.contype, x.n, a.attname, coalesce(r.relname, ''), "
            "coalesce(ra.attname, '') FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid CROSS JOIN "
            "LATERAL unnest(k.conkey) WITH ORDINALITY AS x(attnum, n) JOIN pg_attribute a ON a.attrelid = "
            "k.conrelid AND a.attnum = x.attnum LEFT JOIN pg_class r ON r.oid = k.confrelid LEFT JOIN "
            "pg_attribute ra ON ra.attrelid = k.confrelid AND ra.attnum = k.confkey[x.n]" +
            user + whole +
            " AND k.contype IN ('p', 'f') UNION ALL SELECT c.relname, ic.relname, 'u', x.n, "
            "a.attname, '', '' FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid JOIN pg_class ic ON "
            "ic.oid "
            "= i.indexrelid CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS x(attnum, n) JOIN "
            "pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = x.attnum" +
            user + whole + " AND i.indisunique AND NOT i.indisprimary"));
    // The left join keeps a domain without constraints, which then gets no trailing text. Several
    // constraints are joined in order of name, so the fact does not depend on the order in which
    // the server finds them.
    for (const auto& d :
         Rows("SELECT t.typname, format_type(t.typbasetype, t.typtypmod), t.typnotnull, "
              "coalesce(string_agg(pg_get_constraintdef(k.oid), ' AND ' ORDER BY k.conname), '') "
              "FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace LEFT JOIN "
              "pg_constraint k ON k.contypid = t.oid WHERE t.typtype = 'd' AND n.nspname = "
              "'public' GROUP BY 1, 2, 3"))
      facts.insert("domain " + d[0] + " type " + d[1] + (d[2] == "t" ? " not null" : "") +
                   (d[3].empty() ? "" : " " + d[3]));
    for (const auto& e :
         Rows("SELECT t.typname, string_agg(quote_literal(e.enumlabel), ', ' ORDER BY "
              "e.enumsortorder) FROM pg_type t JOIN pg_enum e ON e.enumtypid = t.oid JOIN "
              "pg_namespace n ON n.oid = t.typnamespace WHERE n.nspname = 'public' GROUP BY 1"))
      facts.insert("enum " + e[0] + " (" + e[1] + ")");
    return facts;
  }

 private:
  PGconn* conn_ = nullptr;
};

class TMariaDbCatalog : public TCatalogSource {
 public:
  TMariaDbCatalog(const std::string& port, const std::string& db) : db_(db) {
    conn_ = mysql_init(nullptr);
    EXPECT_NE(mysql_real_connect(conn_, "127.0.0.1", "tavix", nullptr, db.c_str(),
                                 static_cast<unsigned>(std::stoul(port)), nullptr, CLIENT_MULTI_STATEMENTS),
              nullptr)
        << mysql_error(conn_);
    mysql_set_character_set(conn_, "utf8mb4");
  }
  ~TMariaDbCatalog() override { mysql_close(conn_); }

  TRows Rows(const std::string& sql) override {
    TRows rows;
    EXPECT_EQ(mysql_real_query(conn_, sql.data(), sql.size()), 0) << mysql_error(conn_) << "\n" << sql;
    MYSQL_RES* r = mysql_store_result(conn_);
    if (r == nullptr) return rows;
    const unsigned fields = mysql_num_fields(r);
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
      // The lengths belong to the current row and must be fetched again after each
      // mysql_fetch_row. Using them keeps a zero byte inside a value.
      const unsigned long* lengths = mysql_fetch_lengths(r);
      std::vector<std::string> out;
      for (unsigned i = 0; i < fields; ++i) out.emplace_back(row[i] ? std::string(row[i], lengths[i]) : "");
      rows.push_back(std::move(out));
    }
    mysql_free_result(r);
    return rows;
  }

  void Execute(const std::string& sql) override {
    bool ok = mysql_real_query(conn_, sql.data(), sql.size()) == 0;
    // Each result must be taken and freed before the connection accepts another command.
    // mysql_next_result gives 0 for a further result, -1 when there is none and a positive number
    // for an error, so an error in a later statement also ends the loop with `ok` false.
    while (ok) {
      if (MYSQL_RES* r = mysql_store_result(conn_)) mysql_free_result(r);
      const int next = mysql_next_result(conn_);
      if (next < 0) break;
      ok = next == 0;
    }
    EXPECT_TRUE(ok) << mysql_error(conn_);
  }

  TFacts Facts() override {
    // Escaping can double every byte and adds a terminating zero, hence 2 * n + 1: a name of 4
    // bytes gets 9. The returned length leaves out the zero.
    std::string escaped(db_.size() * 2 + 1, '\0');
    escaped.resize(mysql_real_escape_string(conn_, escaped.data(), db_.data(), db_.size()));
    const std::string schema = "'" + escaped + "'";
    // MariaDB names every primary key PRIMARY; of the other rows, those with a referenced table
    // are foreign keys and the rest unique keys. The join to base tables keeps the columns of
    // views out. A check at column level bears the column's name, which goes into its fact; at
    // table level the name is dropped.
    TFacts facts =
        Shape(Rows("SELECT TABLE_NAME, IF(TABLE_TYPE = 'VIEW', 'view', 'table') FROM "
                   "information_schema.TABLES WHERE TABLE_SCHEMA = " +
                   schema),
              Rows("SELECT c.TABLE_NAME, c.COLUMN_NAME, c.ORDINAL_POSITION, c.COLUMN_TYPE, IF(c.IS_NULLABLE "
                   "= 'YES', 1, 0) FROM information_schema.COLUMNS c JOIN information_schema.TABLES t ON "
                   "t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME WHERE c.TABLE_SCHEMA = " +
                   schema + " AND t.TABLE_TYPE = 'BASE TABLE'"),
              Rows("SELECT TABLE_NAME, CONSTRAINT_NAME, IF(CONSTRAINT_NAME = 'PRIMARY', 'p', "
                   "IF(REFERENCED_TABLE_NAME IS NULL, 'u', 'f')), ORDINAL_POSITION, COLUMN_NAME, "
                   "coalesce(REFERENCED_TABLE_NAME, ''), coalesce(REFERENCED_COLUMN_NAME, '') FROM "
                   "information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = " +
                   schema));
    // A JSON column is a LONGTEXT column with a check of its own.
    for (const auto& c : Rows("SELECT TABLE_NAME, CONSTRAINT_NAME, LEVEL, CHECK_CLAUSE FROM "
                              "information_schema.CHECK_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = " +
                              schema))
      facts.insert("check " + c[0] + (c[2] == "Column" ? "." + c[1] : "") + " " + c[3]);
    return facts;
  }

 private:
  MYSQL* conn_ = nullptr;
  std::string db_;
};

}  // namespace

std::unique_ptr<TCatalogSource> SqliteCatalog(const std::string& path) {
  return std::make_unique<TSqliteCatalog>(path);
}
std::unique_ptr<TCatalogSource> PostgresCatalog(const std::string& port, const std::string& db) {
  return std::make_unique<TPostgresCatalog>(port, db);
}
std::unique_ptr<TCatalogSource> MariaDbCatalog(const std::string& port, const std::string& db) {
  return std::make_unique<TMariaDbCatalog>(port, db);
}

// Everything found only in the source comes first, then everything found only in the copy. A
// changed type thus gives two entries, such as "- column T.c type integer" and "+ column T.c type
// bigint".
std::vector<std::string> Differences(const TFacts& source, const TFacts& copy) {
  std::vector<std::string> out;
  for (const auto& f : source)
    if (!copy.count(f)) out.push_back("- " + f);
  for (const auto& f : copy)
    if (!source.count(f)) out.push_back("+ " + f);
  return out;
}

void ExpectSameSchema(const TFacts& source, const TFacts& copy, const std::vector<std::string>& summary,
                      const std::vector<TAllowedDifference>& allowed) {
  // Two empty sets would compare as equal, so a source that gave no facts has to fail here.
  EXPECT_GT(source.size(), 0u) << "no facts read";
  std::string lines;
  for (const auto& l : summary) lines += "  " + l + "\n";
  const std::vector<std::string> found = Differences(source, copy);
  for (const auto& d : found) {
    // The whole text must match, sign included, so a changed fact needs one allowed entry for "-"
    // and another for "+".
    const auto a = std::find_if(allowed.begin(), allowed.end(),
                                [&](const TAllowedDifference& x) { return x.Difference == d; });
    EXPECT_TRUE(a != allowed.end()) << "not named by the summary: " << d << "\nsummary:\n" << lines;
  }
  // The reverse check keeps the list from going stale: an allowed entry that no longer occurs
  // fails the test. NamedBy may stand anywhere within a summary line.
  for (const auto& a : allowed) {
    EXPECT_NE(std::find(found.begin(), found.end(), a.Difference), found.end())
        << "allowed, but the copy does not differ so: " << a.Difference;
    const bool named = std::any_of(summary.begin(), summary.end(), [&](const std::string& l) {
      return l.find(a.NamedBy) != std::string::npos;
    });
    EXPECT_TRUE(named) << a.Difference << ": no summary line says \"" << a.NamedBy << "\"\nsummary:\n"
                       << lines;
  }
}

std::string TestData(const std::string& name) {
  // Binary mode keeps the line ends as stored. A missing file fails the test but still returns,
  // with an empty text, as EXPECT_TRUE does not leave the function.
  std::ifstream in(std::string(TAVIX_DBBUILD_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tavix::test
