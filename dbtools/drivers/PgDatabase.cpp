#include "dbtools/drivers/PgDatabase.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>

#include "dbtools/SchemaNames.h"

namespace tavix {

namespace {

using TResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

std::string FirstLine(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  const auto nl = s.find('\n');
  return nl == std::string::npos ? s : s.substr(0, nl);
}

void Wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

// Waits for a connection as PQconnectdbParams does, but with the messages in libpq's verbose
// form, which carries the server's SQLSTATE: that code, not the wording (which follows the
// server's language), tells a refused login from other failures. Null, with `timedOut`
// set, when the server has not answered in `seconds` (0: no limit).
PGconn* ConnectAndWait(const char* const* keys, const char* const* values, int seconds, bool& timedOut) {
  timedOut = false;
  PGconn* conn = PQconnectStartParams(keys, values, 0);
  if (!conn || PQstatus(conn) == CONNECTION_BAD) return conn;
  PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
    int wait = -1;
    if (seconds > 0) {
      const auto left = deadline - std::chrono::steady_clock::now();
      wait = static_cast<int>(
          std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
    }
    pollfd socket{PQsocket(conn), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
    const int ready = poll(&socket, 1, wait);
    if (ready == 0) {
      PQfinish(conn);
      timedOut = true;
      return nullptr;
    }
    if (ready < 0 && errno != EINTR) break;
    state = PQconnectPoll(conn);
  }
  return conn;
}

// connect_timeout of the address when it is a number of seconds (0: no limit), else 15.
int ConnectSeconds(const TDatabaseSpec& dbEntry) {
  int seconds = 15;
  for (const auto& [key, value] : dbEntry.Options)
    if (key == "connect_timeout" && !value.empty() && value.size() <= 6 &&
        value.find_first_not_of("0123456789") == std::string::npos)
      seconds = std::atoi(value.c_str());
  return seconds;
}

struct TConnectFailure {
  std::string Message;   // the first line, without the code
  std::string SqlState;  // empty when the failure did not come from the server
};

// Verbose messages read "...failed: FATAL:  28P01: password authentication failed ...".
TConnectFailure ReadConnectFailure(const char* text) {
  TConnectFailure failure{FirstLine(text), {}};
  std::string& m = failure.Message;
  for (std::size_t at = m.find(":  "); at != std::string::npos; at = m.find(":  ", at + 1)) {
    const std::size_t code = at + 3;
    if (code + 7 > m.size() || m.compare(code + 5, 2, ": ") != 0) continue;
    const std::string state = m.substr(code, 5);
    if (state.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) continue;
    failure.SqlState = state;
    m.erase(code, 7);
    break;
  }
  return failure;
}

const std::set<std::string>& StringTypes() {
  static const std::set<std::string> types = {"varchar", "bpchar"};
  return types;
}

struct TKindOf {
  const char* Type;
  TFieldKind Kind;
  int Size;
};

constexpr TKindOf kKinds[] = {
    {"int2", ftSmallint, 0},      {"int4", ftInteger, 0},
    {"int8", ftInteger, 0},       {"oid", ftInteger, 0},
    {"numeric", ftBCD, 0},        {"money", ftCurrency, 0},
    {"float4", ftFloat, 0},       {"float8", ftFloat, 0},
    {"bool", ftBoolean, 0},       {"date", ftDate, 0},
    {"time", ftTime, 0},          {"timetz", ftTime, 0},
    {"timestamp", ftDateTime, 0}, {"timestamptz", ftDateTime, 0},
    {"text", ftMemo, 0},          {"json", ftMemo, 0},
    {"jsonb", ftMemo, 0},         {"xml", ftMemo, 0},
    {"bytea", ftBlob, 0},         {"char", ftString, 1},
    {"name", ftString, 63},       {"uuid", ftString, 36},
};

// Catalog of the visible tables. $1: include the system schemas.
constexpr const char* kTablesSql =
    "SELECT c.oid, n.nspname, c.relname, n.nspname IN ('pg_catalog', 'information_schema'),"
    " n.nspname IS NOT DISTINCT FROM current_schema()"
    " FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
    " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND NOT c.relispartition"
    " AND n.nspname <> 'pg_toast' AND n.nspname NOT LIKE 'pg\\_temp\\_%' AND n.nspname NOT LIKE "
    "'pg\\_toast\\_temp\\_%'"
    " AND ($1::boolean OR n.nspname NOT IN ('pg_catalog', 'information_schema'))"
    " AND pg_catalog.has_schema_privilege(n.oid, 'USAGE')"
    " ORDER BY n.nspname <> current_schema(), n.nspname COLLATE \"C\", c.relname COLLATE \"C\"";

// Columns of the tables just listed, passed back as one bound array of oids.
constexpr const char* kColumnsSql =
    "SELECT a.attrelid, a.attname, bt.typname,"
    " CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END,"
    " COALESCE(a.attnum = ANY (i.indkey::int2[]), false)"
    " FROM pg_catalog.pg_attribute a"
    " JOIN pg_catalog.pg_type t ON t.oid = a.atttypid"
    " JOIN pg_catalog.pg_type bt ON bt.oid = CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE t.oid END"
    " LEFT JOIN pg_catalog.pg_index i ON i.indrelid = a.attrelid AND i.indisprimary"
    " WHERE a.attrelid = ANY ($1::oid[]) AND a.attnum > 0 AND NOT a.attisdropped"
    " ORDER BY a.attrelid, a.attnum";

}  // namespace

TFieldDef PgField(const std::string& name, const std::string& typeName, int typmod, bool inKey) {
  TFieldDef f;
  f.Name = name;
  f.InKey = inKey;
  if (StringTypes().count(typeName)) {
    f.Kind = typmod >= 4 ? ftString : ftMemo;
    if (f.Kind == ftString) f.Size = ClampFieldSize(typmod - 4);
    return f;
  }
  for (const auto& k : kKinds)
    if (typeName == k.Type) {
      f.Kind = k.Kind;
      f.Size = static_cast<std::uint16_t>(k.Size);
    }
  return f;
}

TPgDatabase::TPgDatabase(const TDatabaseSpec& dbEntry, ILoginPrompt* login)
    : name_(dbEntry.Name), conn_(nullptr, &PQfinish) {
  Connect(dbEntry, login);
}

TPgDatabase::~TPgDatabase() = default;

void TPgDatabase::Connect(const TDatabaseSpec& dbEntry, ILoginPrompt* login) {
  std::string user = dbEntry.User;
  std::string password;
  for (;;) {
    std::vector<const char*> keys = {"host", "port", "dbname", "user", "application_name"};
    std::vector<const char*> values = {dbEntry.Host.empty() ? nullptr : dbEntry.Host.c_str(),
                                       dbEntry.Port.empty() ? nullptr : dbEntry.Port.c_str(),
                                       dbEntry.DbName.empty() ? nullptr : dbEntry.DbName.c_str(),
                                       user.empty() ? nullptr : user.c_str(), "tavix"};
    // The address's own settings come later, so they win over ours.
    for (const auto& [key, value] : dbEntry.Options) {
      keys.push_back(key.c_str());
      values.push_back(value.c_str());
    }
    if (!password.empty()) {
      keys.push_back("password");
      values.push_back(password.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_.reset();
    bool timedOut = false;
    const int seconds = ConnectSeconds(dbEntry);
    conn_.reset(ConnectAndWait(keys.data(), values.data(), seconds, timedOut));
    Wipe(password);
    if (conn_ && PQstatus(conn_.get()) == CONNECTION_OK) {
      PQsetErrorVerbosity(conn_.get(), PQERRORS_DEFAULT);
      return;
    }
    if (timedOut)
      throw EDatabaseError("Cannot open database \"" + name_ + "\": no answer from the server in " +
                           std::to_string(seconds) + (seconds == 1 ? " second." : " seconds."));
    if (!conn_) throw EDatabaseError("Cannot open database \"" + name_ + "\": out of memory");
    const TConnectFailure failure = ReadConnectFailure(PQerrorMessage(conn_.get()));
    // A password that was given (by the user or the password file) and refused is asked for
    // again; any other failure after it, such as a database that does not exist, is final.
    const bool usedPassword = PQconnectionUsedPassword(conn_.get()) != 0;
    const bool refused = usedPassword && failure.SqlState.rfind("28", 0) == 0;
    const bool wantsLogin = PQconnectionNeedsPassword(conn_.get()) || refused;
    conn_.reset();
    if (!wantsLogin) throw EDatabaseError("Cannot open database \"" + name_ + "\": " + failure.Message);
    if (!login) throw EDatabaseError("Login to database \"" + name_ + "\" refused: " + failure.Message);
    // The first request, before any password was tried, carries no refusal.
    const std::string refusal = refused ? failure.Message : std::string();
    if (!login->Ask(name_, refusal, user, password))
      throw EDatabaseError("Login to database \"" + name_ + "\" cancelled.");
  }
}

void TPgDatabase::LoadCatalog() {
  if (loaded_) return;
  const char* all[] = {"true"};
  TResult tables(PQexecParams(conn_.get(), kTablesSql, 1, nullptr, all, nullptr, nullptr, 0), &PQclear);
  ++queries_;
  if (PQresultStatus(tables.get()) != PGRES_TUPLES_OK)
    throw EDatabaseError("Cannot read the tables of \"" + name_ +
                         "\": " + FirstLine(PQerrorMessage(conn_.get())));
  std::string oids = "{";
  std::map<std::string, std::string> byOid;
  for (int r = 0; r < PQntuples(tables.get()); ++r) {
    TTableEntry e{PQgetvalue(tables.get(), r, 0),
                  SchemaTableName(PQgetvalue(tables.get(), r, 1), PQgetvalue(tables.get(), r, 2),
                                  PQgetvalue(tables.get(), r, 4)[0] == 't'),
                  PQgetvalue(tables.get(), r, 3)[0] == 't'};
    oids += (r ? "," : "") + e.Oid;
    byOid[e.Oid] = e.Name;
    fields_[e.Name];
    tables_.push_back(std::move(e));
  }
  oids += "}";
  const char* params[] = {oids.c_str()};
  TResult columns(PQexecParams(conn_.get(), kColumnsSql, 1, nullptr, params, nullptr, nullptr, 0), &PQclear);
  ++queries_;
  if (PQresultStatus(columns.get()) != PGRES_TUPLES_OK)
    throw EDatabaseError("Cannot read the columns of \"" + name_ +
                         "\": " + FirstLine(PQerrorMessage(conn_.get())));
  for (int r = 0; r < PQntuples(columns.get()); ++r) {
    auto& list = fields_[byOid[PQgetvalue(columns.get(), r, 0)]];
    list.push_back(PgField(PQgetvalue(columns.get(), r, 1), PQgetvalue(columns.get(), r, 2),
                           std::atoi(PQgetvalue(columns.get(), r, 3)),
                           PQgetvalue(columns.get(), r, 4)[0] == 't'));
  }
  loaded_ = true;
}

std::vector<std::string> TPgDatabase::TableNames(bool withSystemTables) {
  LoadCatalog();
  std::vector<std::string> names;
  for (const auto& t : tables_)
    if (withSystemTables || !t.System) names.push_back(t.Name);
  return names;
}

std::vector<TFieldDef> TPgDatabase::Fields(const std::string& table) {
  LoadCatalog();
  const auto it = fields_.find(table);
  if (it == fields_.end())
    throw EDatabaseError("Cannot open table \"" + table + "\": it is not a table of \"" + name_ + "\".");
  return it->second;
}

}  // namespace tavix
