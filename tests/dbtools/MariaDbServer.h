#pragma once

#include <gtest/gtest.h>
#include <mysql.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace tavix::test {

// The throw-away server of mariadb_fixture.sh: its port, and SQL run as its account "tavix".
class TMariaDbServer {
 public:
  // Empty when the tests run without the fixture. $TAVIX_MARIADB_DIR names another server.
  static std::string Port() {
    const char* dir = std::getenv("TAVIX_MARIADB_DIR");
#ifdef TAVIX_MARIADB_DIR
    if (!dir) dir = TAVIX_MARIADB_DIR;
#endif
    if (!dir) return {};
    std::ifstream in(std::string(dir) + "/port");
    std::string port;
    in >> port;
    return port;
  }

  static std::string Address(const std::string& db, const std::string& user = "tavix") {
    return "mysql://" + user + "@127.0.0.1:" + Port() + "/" + db;
  }

  // Runs statements (several, separated by ';') in `db`, empty for none; fails the test
  // with the server's message.
  static void Execute(const std::string& db, const std::string& sql) {
    MYSQL* conn = mysql_init(nullptr);
    ASSERT_NE(mysql_real_connect(conn, "127.0.0.1", "tavix", nullptr, db.empty() ? nullptr : db.c_str(),
                                 static_cast<unsigned>(std::stoul(Port())), nullptr, CLIENT_MULTI_STATEMENTS),
              nullptr)
        << mysql_error(conn);
    bool ok = mysql_real_query(conn, sql.data(), sql.size()) == 0;
    while (ok) {
      if (MYSQL_RES* r = mysql_store_result(conn)) mysql_free_result(r);
      const int next = mysql_next_result(conn);
      if (next < 0) break;
      ok = next == 0;
    }
    EXPECT_TRUE(ok) << mysql_error(conn) << "\n" << sql;
    mysql_close(conn);
  }

  // A fresh database of that name.
  static void Recreate(const std::string& db) {
    Execute("", "DROP DATABASE IF EXISTS `" + db + "`; CREATE DATABASE `" + db + "` CHARACTER SET utf8mb4");
  }
};

// Skips a test when the fixture did not run (a test binary started by hand); under ctest
// the fixture always runs first.
#define TAVIX_REQUIRE_MARIADB()                                                              \
  do {                                                                                       \
    if (::tavix::test::TMariaDbServer::Port().empty()) GTEST_SKIP() << "no MariaDB fixture"; \
  } while (0)

}  // namespace tavix::test
