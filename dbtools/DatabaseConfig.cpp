/*
 * Turns the ways of naming a database into a TDatabaseSpec: sections of a settings file,
 * PostgreSQL and MySQL addresses, and paths of folders or SQLite files. Reading settings is
 * lenient: ParseDatabaseConfig skips a bad line with a warning, and LoadDatabaseConfig adds a
 * Sample entry when the file has none. ResolveDatabaseName is strict: it tries an address, a
 * folder and a file in that order and throws EDatabaseError when none fits; it does not look at
 * the settings itself. Both address parsers check for a password before they do anything else, so
 * that it does not reach a message.
 */
#include "dbtools/DatabaseConfig.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/TextRules.h"

namespace tavix {

namespace fs = std::filesystem;

namespace {

// The carriage return is trimmed too, so files with CRLF line ends read like others. For " ab " b
// is 1 and e is 2, which gives a length of 2.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A repeated key overwrites the earlier value. Trouble becomes a warning with the line number and
// not an exception, so one bad line does not cost the rest of the file.
void SetKey(TDatabaseSpec& dbEntry, const std::string& key, const std::string& value, int line,
            std::vector<std::string>& warnings) {
  const std::string k = Lower(key);
  if (k == "driver")
    dbEntry.Driver = Lower(value) == "mariadb" ? "mysql" : Lower(value);
  else if (k == "path" || k == "folder" || k == "file")
    dbEntry.Path = value;
  else if (k == "host")
    dbEntry.Host = value;
  else if (k == "port")
    dbEntry.Port = value;
  else if (k == "dbname" || k == "database")
    dbEntry.DbName = value;
  else if (k == "user")
    dbEntry.User = value;
  else if (k == "statement_timeout") {
    // At most six digits are taken, so the largest value, 999999, fits an int and atoi cannot
    // overflow. Anything else leaves the field as it was.
    if (!value.empty() && value.size() <= 6 && value.find_first_not_of("0123456789") == std::string::npos)
      dbEntry.StatementSeconds = std::atoi(value.c_str());
    else
      warnings.push_back("Line " + std::to_string(line) +
                         ": statement_timeout is a number of seconds (0: no limit); ignored.");
  } else if (k == "password")
    warnings.push_back("Line " + std::to_string(line) +
                       ": passwords are not kept in the configuration; ignored.");
  else
    warnings.push_back("Line " + std::to_string(line) + ": unknown key \"" + key + "\" ignored.");
}

const char* const kPasswordInAddress =
    "A database address must not hold a password; it is asked for when the server needs it.";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must exist: in "a%4" i is 1 and 3 < 3 fails, so the '%' is kept as it stands.
    // "%41" becomes 4 * 16 + 1 = 65, the letter A.
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The address after its scheme.
std::string AfterScheme(const std::string& address) {
  const auto scheme = address.find("://");
  return scheme == std::string::npos ? address : address.substr(scheme + 3);
}

// Where the user part of an address (user or user:secret, before '@') ends, or npos. The
// last '@' decides: passwords are met in the wild with '/', '?' and '#' unescaped, and a
// cut at the first of those would take the secret for a host and port.
std::size_t UserPartEnd(const std::string& rest) { return rest.rfind('@'); }

// Whether the text of an address gives a password, in its user part (user:secret@host) or
// as a parameter (?password=secret), however well formed the rest is. Where the text could
// be read either way, it is taken to hold one: it is refused, never echoed.
bool AddressHoldsPassword(const std::string& address) {
  const std::string rest = AfterScheme(address);
  const auto at = UserPartEnd(rest);
  // In "ann:pw@db/x" the last '@' is at 6 and the text before it has a colon. "db:5432/x?user=a@b"
  // is refused as well, as its port colon also precedes the last '@'.
  if (at != std::string::npos && rest.substr(0, at).find(':') != std::string::npos) return true;
  const auto query = rest.find('?');
  if (query == std::string::npos) return false;
  std::size_t i = query + 1;
  // When no '&' is left, amp is the text's length and i ends one past it, which stops the loop. An
  // i equal to the length is still valid for substr and gives an empty pair.
  while (i <= rest.size()) {
    const auto amp = std::min(rest.find('&', i), rest.size());
    const std::string pair = rest.substr(i, amp - i);
    // Decoding comes before the test, so "p%61ssword" is found too, and searching inside the key
    // also catches names such as sslpassword.
    const std::string key = Lower(Trim(PercentDecoded(pair.substr(0, pair.find('=')))));
    if (key.find("password") != std::string::npos) return true;
    i = amp + 1;
  }
  return false;
}

// An address as messages show it: quoted, and never with a password. Addresses that hold
// one are refused before any message names them; this keeps that true of every message.
std::string Shown(const std::string& address) {
  if (AddressHoldsPassword(address)) return "(an address with a password)";
  return "\"" + address + "\"";
}

std::string EnvDir(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // A relative value is ignored like an unset one. The fallback is then below HOME, or below the
  // current directory when HOME is unset or empty.
  if (value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] ? home : ".") + "/" + fallback;
}

}  // namespace

const TDatabaseSpec* TDatabaseConfig::Find(const std::string& name) const {
  for (const auto& dbEntry : Databases)
    if (SameText(dbEntry.Name, name)) return &dbEntry;
  return nullptr;
}

TDatabaseConfig ParseDatabaseConfig(const std::string& text) {
  TDatabaseConfig config;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  // Points into config.Databases, whose push_back may move the elements, so it is set anew for
  // each section. It is null before the first section and after an ignored one.
  TDatabaseSpec* current = nullptr;
  while (std::getline(in, raw)) {
    ++line;
    const std::string s = Trim(raw);
    if (s.empty() || s[0] == ';' || s[0] == '#') continue;
    if (s.front() == '[' && s.back() == ']') {
      const std::string name = Trim(s.substr(1, s.size() - 2));
      // The first section of a name wins. Clearing current makes the settings under the ignored
      // section warnings too, where they would otherwise change the section above it.
      if (name.empty() || config.Find(name)) {
        config.Warnings.push_back("Line " + std::to_string(line) + ": empty or repeated section ignored.");
        current = nullptr;
        continue;
      }
      config.Databases.push_back({});
      current = &config.Databases.back();
      current->Name = name;
      continue;
    }
    const auto eq = s.find('=');
    if (eq == std::string::npos || !current) {
      config.Warnings.push_back("Line " + std::to_string(line) + ": not a setting of a section; ignored.");
      continue;
    }
    SetKey(*current, Trim(s.substr(0, eq)), Trim(s.substr(eq + 1)), line, config.Warnings);
  }
  return config;
}

std::string DatabaseConfigPath() { return EnvDir("XDG_CONFIG_HOME", ".config") + "/tavix/databases.ini"; }

std::string TavixDataDir() { return EnvDir("XDG_DATA_HOME", ".local/share") + "/tavix"; }

TDatabaseConfig LoadDatabaseConfig() { return LoadDatabaseConfig(DatabaseConfigPath(), TavixDataDir()); }

TDatabaseConfig LoadDatabaseConfig(const std::string& path, const std::string& dataDir) {
  TDatabaseConfig config;
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    config = ParseDatabaseConfig(text.str());
    for (auto& warning : config.Warnings) warning = path + ": " + warning;
  }
  // A Sample section in the file replaces this entry as a whole. CreateIfMissing has no key in
  // SetKey, so a section cannot set it.
  if (!config.Find("Sample")) {
    TDatabaseSpec sample;
    sample.Name = "Sample";
    sample.Driver = "sqlite";
    sample.Path = dataDir + "/Sample.sqlite";
    sample.CreateIfMissing = true;
    config.Databases.push_back(sample);
  }
  return config;
}

TDatabaseSpec ParsePostgresAddress(const std::string& address) {
  // Checked on the text first: libpq's own complaints about a malformed address quote it.
  if (AddressHoldsPassword(address)) throw EDatabaseError(kPasswordInAddress);
  char* error = nullptr;
  // The deleter frees libpq's option array also when a throw below leaves the function.
  const std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
      PQconninfoParse(address.c_str(), &error), &PQconninfoFree);
  if (!options) {
    std::string why = error ? error : "out of memory";
    PQfreemem(error);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    throw EDatabaseError("Database address " + Shown(address) + " cannot be read: " + why);
  }
  TDatabaseSpec dbEntry;
  dbEntry.Name = address;
  dbEntry.Driver = "postgresql";
  for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
    if (!o->val || !*o->val) continue;
    // libpq marks the settings it keeps secret (password, sslpassword) with '*'.
    if (o->dispchar && o->dispchar[0] == '*') throw EDatabaseError(kPasswordInAddress);
    const std::string key = o->keyword;
    if (key == "host")
      dbEntry.Host = o->val;
    else if (key == "port")
      dbEntry.Port = o->val;
    else if (key == "dbname")
      dbEntry.DbName = o->val;
    else if (key == "user")
      dbEntry.User = o->val;
    else
      dbEntry.Options.emplace_back(key, o->val);
  }
  // A list of ports for a list of hosts is allowed; every one must be a number.
  if (dbEntry.Port.find_first_not_of("0123456789,") != std::string::npos)
    throw EDatabaseError("Database address " + Shown(address) + " has a port that is not a number.");
  return dbEntry;
}

TDatabaseSpec ParseMySqlAddress(const std::string& address) {
  if (AddressHoldsPassword(address)) throw EDatabaseError(kPasswordInAddress);
  TDatabaseSpec dbEntry;
  dbEntry.Name = address;
  dbEntry.Driver = "mysql";
  const std::string rest = AfterScheme(address);
  // The path starts at the first '/' after the user part.
  const auto at = UserPartEnd(rest);
  // For "ann@db:3307/shop" at is 3, hostStart 4 and slash 11, which gives user ann, authority
  // "db:3307" and database shop.
  const std::size_t hostStart = at == std::string::npos ? 0 : at + 1;
  if (rest.find_first_of("?#", hostStart) != std::string::npos)
    throw EDatabaseError("Database address " + Shown(address) +
                         " has options; give host, port and database only.");
  const auto slash = rest.find('/', hostStart);
  std::string authority =
      rest.substr(hostStart, slash == std::string::npos ? std::string::npos : slash - hostStart);
  // Decoding waits until the text is split, so "a%2Fb" is one name, a/b, and its slash does not
  // separate anything.
  if (slash != std::string::npos) dbEntry.DbName = PercentDecoded(rest.substr(slash + 1));
  if (at != std::string::npos) dbEntry.User = PercentDecoded(rest.substr(0, at));
  // host, host:port, [v6 address] or [v6 address]:port
  std::string port;
  // The brackets keep an IPv6 address's colons apart from the port's. In "[::1]:3307" close is 4,
  // so the port starts at 6 and the host is the 3 characters from 1.
  if (!authority.empty() && authority[0] == '[') {
    const auto close = authority.find(']');
    if (close == std::string::npos)
      throw EDatabaseError("Database address " + Shown(address) + " has an unclosed [ in its host.");
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':')
        throw EDatabaseError("Database address " + Shown(address) + " has text after its host.");
      port = authority.substr(close + 2);
    }
    authority = authority.substr(1, close - 1);
  } else if (const auto colon = authority.rfind(':'); colon != std::string::npos) {
    port = authority.substr(colon + 1);
    authority = authority.substr(0, colon);
  }
  dbEntry.Host = PercentDecoded(authority);
  if (port.find_first_not_of("0123456789") != std::string::npos)
    throw EDatabaseError("Database address " + Shown(address) + " has a port that is not a number.");
  dbEntry.Port = port;
  return dbEntry;
}

TDatabaseSpec ResolveDatabaseName(const std::string& name) {
  if (name.empty()) throw EDatabaseError("No database name given.");
  // Only the scheme is compared in lower case; the parsers get the name as typed, since user and
  // database names may depend on case.
  const std::string lower = Lower(name);
  if (lower.rfind("postgresql://", 0) == 0 || lower.rfind("postgres://", 0) == 0)
    return ParsePostgresAddress(name);
  if (lower.rfind("mysql://", 0) == 0 || lower.rfind("mariadb://", 0) == 0) return ParseMySqlAddress(name);
  // With an error code the file tests do not throw: a path that cannot be examined counts as
  // neither folder nor file and ends in the message at the bottom.
  std::error_code ec;
  TDatabaseSpec dbEntry;
  dbEntry.Name = name;
  dbEntry.Path = name;
  if (fs::is_directory(name, ec)) {
    dbEntry.Driver = "files";
    return dbEntry;
  }
  if (fs::is_regular_file(name, ec)) {
    std::ifstream in(name, std::ios::binary);
    char head[16] = {};
    in.read(head, sizeof head);
    // An empty file is an empty SQLite database, as SQLite itself takes it.
    const bool empty = in.gcount() == 0 && fs::file_size(name, ec) == 0;
    // The signature is 15 characters and a NUL. The length 16 is passed because a string built
    // from the literal alone would stop before the NUL and never match.
    if (empty || (in.gcount() == 16 && std::string(head, 16) == std::string("SQLite format 3\0", 16))) {
      dbEntry.Driver = "sqlite";
      return dbEntry;
    }
    throw EDatabaseError("Cannot open database \"" + name + "\": the file is not an SQLite database.");
  }
  // A mistyped scheme is still an address, and may hold a password.
  const std::string shown = name.find("://") == std::string::npos ? "\"" + name + "\"" : Shown(name);
  throw EDatabaseError("Database " + shown +
                       " not found: it is not a configured name, a folder, an SQLite file, a "
                       "postgresql:// or a mysql:// address.");
}

}  // namespace tavix
