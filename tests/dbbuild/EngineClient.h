#pragma once

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dbbuild/BuildFixture.h"
#include "dbtools/DdlDialect.h"

namespace tavix::test {

// A fresh database on a target's server (a file for SQLite) and the engine's own client
// running scripts in it as a user runs them: `sqlite3 db < file`, `psql -f file`,
// `mariadb db < file`, with their default settings. PostgreSQL runs with
// standard_conforming_strings off, the setting under which a backslash ends a literal.
class TEngineClient {
 public:
  // Empty Address() when the server's fixture did not run (outside ctest).
  TEngineClient(TBuildTarget target, const std::string& base, const TempFolder& folder) : target_(target) {
    static int serial = 0;
    name_ = base + "_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    if (target_ == TBuildTarget::SQLite) {
      path_ = folder / (name_ + ".db");
      // A database file with its header written, as the drivers open only such files.
      Run("PRAGMA user_version = 1;");
      address_ = path_;
      return;
    }
    const bool pg = target_ == TBuildTarget::PostgreSQL;
    const char* dir = std::getenv(pg ? "TAVIX_PG_DIR" : "TAVIX_MARIADB_DIR");
    std::ifstream in(std::string(dir ? dir : pg ? "" : TAVIX_MARIADB_DIR) + "/port");
    in >> port_;
    if (port_.empty()) return;
    scripts_ = folder / (name_ + ".sql");
    if (pg) {
      Shell("psql -X -q -h 127.0.0.1 -p " + port_ + " -U tavix -d postgres -c 'CREATE DATABASE \"" + name_ +
            "\"'");
      address_ = "postgresql://tavix@127.0.0.1:" + port_ + "/" + name_;
    } else {
      Shell("mariadb --no-defaults -h 127.0.0.1 -P " + port_ + " -u tavix -e 'CREATE DATABASE `" + name_ +
            "` CHARACTER SET utf8mb4'");
      address_ = "mysql://tavix@127.0.0.1:" + port_ + "/" + name_;
    }
  }

  const std::string& Address() const { return address_; }

  // Runs the script text with the client; its exit status (scripts may fail).
  int Run(const std::string& script, const std::string& clientOptions = {}) {
    const std::string file = (target_ == TBuildTarget::SQLite ? path_ + ".sql" : scripts_);
    std::ofstream(file, std::ios::binary) << script;
    return Shell(Client(clientOptions, false) + " < '" + file + "'");
  }

  // The client's output of one query, its last line ending taken off.
  std::string Query(const std::string& sql) {
    const std::string file = (target_ == TBuildTarget::SQLite ? path_ + ".sql" : scripts_);
    std::ofstream(file, std::ios::binary) << sql << ";\n";
    std::string out;
    if (FILE* p = popen((Client({}, true) + " < '" + file + "' 2>&1").c_str(), "r")) {
      std::array<char, 256> buffer{};
      while (std::fgets(buffer.data(), buffer.size(), p) != nullptr) out += buffer.data();
      pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

 private:
  // The client's command line; a query's prints bare values.
  std::string Client(const std::string& extra, bool query) const {
    switch (target_) {
      case TBuildTarget::SQLite:
        return "sqlite3 " + extra + " '" + path_ + "'";
      case TBuildTarget::PostgreSQL:
        return "PGOPTIONS='-c standard_conforming_strings=off' psql -X -q " +
               std::string(query ? "-A -t " : "") + extra + " -h 127.0.0.1 -p " + port_ + " -U tavix -d '" +
               name_ + "' -f -";
      default:
        return "mariadb --no-defaults " + std::string(query ? "-N -B " : "") + extra + " -h 127.0.0.1 -P " +
               port_ + " -u tavix '" + name_ + "'";
    }
  }
  static int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

  TBuildTarget target_;
  std::string name_, path_, port_, scripts_, address_;
};

}  // namespace tavix::test
