// The writing side of the SQL drivers, used only by the database build: reverse
// engineering opens SQLite files read-only and never writes to a server.
#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>

#include "dbtools/drivers/MariaDbDatabase.h"
#include "dbtools/drivers/PgDatabase.h"
#include "dbtools/drivers/SqliteDatabase.h"

namespace tavix {

void TSqliteDatabase::TCloser::operator()(sqlite3* db) const { sqlite3_close(db); }

void TSqliteDatabase::ExecuteSql(const std::string& sql) {
  if (inMemory_) throw EDatabaseError("The database of \"" + path_ + "\" is read only here.");
  if (!writer_) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, TCloser> opened(db);
    if (rc != SQLITE_OK)
      throw EDatabaseError("Cannot write to SQLite database \"" + path_ +
                           "\": " + (db ? sqlite3_errmsg(db) : "out of memory"));
    sqlite3_exec(opened.get(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    writer_ = std::move(opened);
  }
  ForgetCatalog();
  char* error = nullptr;
  if (sqlite3_exec(writer_.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error ? error : sqlite3_errmsg(writer_.get());
    sqlite3_free(error);
    throw EDatabaseError(why);
  }
}

void TPgDatabase::ExecuteSql(const std::string& sql) {
  ForgetCatalog();
  // "does not exist, skipping" and the like are no failures; keep them off standard error.
  PQsetNoticeProcessor(
      conn_.get(), [](void*, const char*) {}, nullptr);
  Send(sql.c_str(), nullptr, "");
  const TResult result = Answer("");
  const ExecStatusType status = PQresultStatus(result.get());
  const char* error = result ? PQresultErrorMessage(result.get()) : "";
  std::string why = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? ""
                    : error && *error                                       ? error
                                                                            : PQerrorMessage(conn_.get());
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    throw EDatabaseError(why.empty() ? "failed" : why);
}

void TMariaDbDatabase::ExecuteSql(const std::string& sql) {
  ForgetCatalog();
  if (RealQuery(sql, "") != 0) throw EDatabaseError(mysql_error(conn_));
  // One statement at a time (no multi-statements), but a statement may still give rows.
  do {
    if (MYSQL_RES* rows = StoreResult("")) mysql_free_result(rows);
    if (mysql_errno(conn_) != 0) throw EDatabaseError(mysql_error(conn_));
  } while (NextResult("") == 0);
}

}  // namespace tavix
