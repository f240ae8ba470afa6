#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace tavix::test {

// The throw-away cluster of pg_fixture.sh: its port, and SQL run as its superuser.
class TPgServer {
 public:
  // Empty when the tests run without the fixture. $TAVIX_PG_DIR names another cluster.
  static std::string Port() {
    const char* dir = std::getenv("TAVIX_PG_DIR");
    if (!dir) dir = TAVIX_PG_DIR;
    std::ifstream in(std::string(dir) + "/port");
    std::string port;
    in >> port;
    return port;
  }

  static std::string Address(const std::string& db, const std::string& user = "tavix") {
    return "postgresql://" + user + "@127.0.0.1:" + Port() + "/" + db;
  }

  // Runs statements in `db`; fails the test with the server's message.
  static void Execute(const std::string& db, const std::string& sql) {
    const std::string conninfo = "host=127.0.0.1 port=" + Port() + " user=tavix dbname=" + db;
    PGconn* conn = PQconnectdb(conninfo.c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult* r = PQexec(conn, sql.c_str());
    const auto status = PQresultStatus(r);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
  }

  static bool TryExecute(const std::string& db, const std::string& sql) {
    const std::string conninfo = "host=127.0.0.1 port=" + Port() + " user=tavix dbname=" + db;
    PGconn* conn = PQconnectdb(conninfo.c_str());
    PGresult* r = PQexec(conn, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    PQfinish(conn);
    return ok;
  }

  // A fresh database of that name (any text without a double quote).
  static void Recreate(const std::string& db) {
    Execute("postgres", "DROP DATABASE IF EXISTS \"" + db + "\" WITH (FORCE)");
    // Concurrent copies of the template are refused now and then; ask again.
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (TryExecute("postgres", "CREATE DATABASE \"" + db + "\" TEMPLATE template0")) return;
      usleep(100000);
    }
    ADD_FAILURE() << "could not create database " << db;
  }
};

// Skips a test when the fixture did not run (a test binary started by hand); under ctest
// the fixture always runs first.
#define TAVIX_REQUIRE_PG()                                                                 \
  do {                                                                                     \
    if (::tavix::test::TPgServer::Port().empty()) GTEST_SKIP() << "no PostgreSQL fixture"; \
  } while (0)

}  // namespace tavix::test
