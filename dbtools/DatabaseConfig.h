#pragma once

#include <string>
#include <vector>

#include "dbtools/DbAccess.h"

namespace tavix {

// The configured databases: one section per name in databases.ini.
//
//   [Shop]
//   driver = postgresql        ; files, sqlite, postgresql or mysql
//   host = db.example.org
//   port = 5432
//   dbname = shop
//   user = alice
//   statement_timeout = 60  ; seconds a statement waits on a silent server, 0: no limit
//
// "path" gives the folder (files) or the file (sqlite). Passwords are not accepted here:
// they are asked for when a server needs one.
struct TDatabaseConfig {
  std::vector<TDatabaseSpec> Databases;
  std::vector<std::string> Warnings;  // lines that were ignored, and why

  // The entry of a configured name (compared without regard to ASCII case), or nullptr.
  const TDatabaseSpec* Find(const std::string& name) const;
};

TDatabaseConfig ParseDatabaseConfig(const std::string& text);

// $XDG_CONFIG_HOME/tavix/databases.ini, by default ~/.config/tavix/databases.ini.
std::string DatabaseConfigPath();
// $XDG_DATA_HOME/tavix, by default ~/.local/share/tavix: where the sample lives.
std::string TavixDataDir();

// Reads the configuration file (a missing file is an empty configuration) and adds the
// sample as "Sample" unless the file configures that name itself. Warnings begin with the
// file's path.
TDatabaseConfig LoadDatabaseConfig();
TDatabaseConfig LoadDatabaseConfig(const std::string& path, const std::string& dataDir);

// A name that is not configured, opened by what it is: a folder of table files, an SQLite
// file, or a postgresql:// or mysql://user@host:port/dbname address. Raises EDatabaseError otherwise.
TDatabaseSpec ResolveDatabaseName(const std::string& name);

// Reads a postgresql:// (or postgres://) address as libpq does: percent escapes, [::1]:port,
// several hosts, ?sslmode=... and the other settings. An address that holds a password is
// refused, and the refusal does not repeat the address.
TDatabaseSpec ParsePostgresAddress(const std::string& address);
// Parses mysql://[user@]host[:port][/dbname] (also mariadb://): percent escapes in the
// user, host and database, [::1]:port; no options, and never a password.
TDatabaseSpec ParseMySqlAddress(const std::string& address);

}  // namespace tavix
