#include "dbtools/drivers/PgDatabase.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_map>

#include "dbtools/SchemaNames.h"

namespace tavix {

namespace {

std::string FirstLine(const char* text) {
  // A null text becomes an empty string. Trailing newlines and spaces go first, so the usual
  // single line of libpq, which ends in a newline, comes back whole.
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  const auto nl = s.find('\n');
  return nl == std::string::npos ? s : s.substr(0, nl);
}

void Wipe(std::string& secret) {
  // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
  // not read again; clear() alone would only reset the length and leave the characters in place.
  volatile char* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

// Waits for a connection as PQconnectdbParams does, but with the messages in libpq's verbose
// form, which carries the server's SQLSTATE: that code, not the wording (which follows the
// server's language), tells a refused login from other failures. Null, with `timedOut`
// set, when the server has not answered in `seconds` (0: no limit); null, with `cancelled`
// set, once `cancel` is set (read every 100 ms).
PGconn* ConnectAndWait(const char* const* keys, const char* const* values, int seconds,
                       const TCancelFlag* cancel, bool& timedOut, bool& cancelled) {
  constexpr long long kStepMs = 100;
  timedOut = cancelled = false;
  PGconn* conn = PQconnectStartParams(keys, values, 0);
  if (!conn || PQstatus(conn) == CONNECTION_BAD) return conn;
  PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
    if (IsCancelled(cancel)) {
      PQfinish(conn);
      cancelled = true;
      return nullptr;
    }
    long long left = kStepMs;
    if (seconds > 0) {
      left = std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
      if (left == 0) {
        PQfinish(conn);
        timedOut = true;
        return nullptr;
      }
    }
    pollfd socket{PQsocket(conn), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
    const int ready = poll(&socket, 1, static_cast<int>(std::min(left, kStepMs)));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    if (ready < 0) break;
    state = PQconnectPoll(conn);
  }
  return conn;
}

// connect_timeout of the address when it is a number of seconds (0: no limit), else 15.
int ConnectSeconds(const TDatabaseSpec& dbEntry) {
  // The limit has to be worked out here because libpq ignores connect_timeout for connections
  // driven by PQconnectPoll. At most six digits are accepted, so the largest value, 999999
  // seconds, is 999999000 ms and still fits the int given to poll. "0" means no limit, "10s"
  // leaves the 15, and the last usable entry wins.
  int seconds = 15;
  for (const auto& [key, value] : dbEntry.Options)
    if (key == "connect_timeout" && !value.empty() && value.size() <= 6 &&
        value.find_first_not_of("0123456789") == std::string::npos)
      seconds = std::atoi(value.c_str());
  return seconds;
}

// Connect decides by the code whether to ask for a login again and shows the message to the user.
struct TConnectFailure {
  std::string Message;   // the first line, without the code
  std::string SqlState;  // empty when the failure did not come from the server
};

// Verbose messages read "...failed: FATAL:  28P01: password authentication failed ...".
TConnectFailure ReadConnectFailure(const char* text) {
  TConnectFailure failure{FirstLine(text), {}};
  std::string& m = failure.Message;
  // Every ":  " is tried, as the text before the severity may hold one too. A match needs five
  // digits or capitals followed by ": ". From "FATAL:  28P01: password authentication failed" the
  // code is 28P01, and erasing seven characters leaves "FATAL:  password authentication failed".
  for (std::size_t at = m.find(":  "); at != std::string::npos; at = m.find(":  ", at + 1)) {
    const std::size_t code = at + 3;
    // The length test comes first, so that compare never starts beyond the end of the message.
    if (code + 7 > m.size() || m.compare(code + 5, 2, ": ") != 0) continue;
    const std::string state = m.substr(code, 5);
    if (state.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) continue;
    failure.SqlState = state;
    m.erase(code, 7);
    break;
  }
  return failure;
}

// Types whose length is held in the type modifier; PgField handles them before it looks at kKinds.
// bpchar is the catalog's name for char(n).
const std::set<std::string>& StringTypes() {
  static const std::set<std::string> types = {"varchar", "bpchar"};
  return types;
}

// Maps a pg_type name to a field kind. Size is the length for string kinds and 0 for the others.
struct TKindOf {
  const char* Type;
  TFieldKind Kind;
  int Size;
};

// The entry "char" is PostgreSQL's internal one-byte type, not char(n). A uuid takes 36 characters
// in text form, and a name holds at most 63 bytes in a standard server build.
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

// Catalog of the visible tables, views and partitions, without those an extension owns.
// $1: include the system schemas.
constexpr const char* kTablesSql =
    "SELECT c.oid, n.nspname, c.relname, n.nspname IN ('pg_catalog', 'information_schema'),"
    " n.nspname IS NOT DISTINCT FROM current_schema(), c.relkind, c.relispartition,"
    " CASE WHEN c.relispartition THEN"
    " (SELECT i.inhparent FROM pg_catalog.pg_inherits i WHERE i.inhrelid = c.oid LIMIT 1) END"
    " FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
    " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f')"
    " AND n.nspname <> 'pg_toast' AND n.nspname NOT LIKE 'pg\\_temp\\_%' AND n.nspname NOT LIKE "
    "'pg\\_toast\\_temp\\_%'"
    " AND ($1::boolean OR n.nspname NOT IN ('pg_catalog', 'information_schema'))"
    " AND pg_catalog.has_schema_privilege(n.oid, 'USAGE')"
    " AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d WHERE d.classid = 'pg_catalog.pg_class'::regclass"
    " AND d.objid = c.oid AND d.deptype = 'e')"
    " ORDER BY n.nspname <> current_schema(), n.nspname COLLATE \"C\", c.relname COLLATE \"C\"";

// A type by its schema, its name and whether the schema is the current one, named as
// tables are (namespace alias N, type alias T).
#define TAVIX_PG_TYPE_NAME(N, T) \
  N ".nspname, " T ".typname, " N ".nspname IS NOT DISTINCT FROM current_schema()"

// Columns of the tables just listed, passed back as one bound array of oids.
constexpr const char* kColumnsSql =
    "SELECT a.attrelid, a.attname, bt.typname,"
    " CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END,"
    " (SELECT k.n FROM unnest(i.indkey::int2[]) WITH ORDINALITY AS k(att, n) WHERE k.att = a.attnum),"
    " a.attnum, a.attnotnull, pg_catalog.format_type(a.atttypid, a.atttypmod),"
    " CASE WHEN t.typtype IN ('d', 'e') THEN t.oid WHEN et.typtype IN ('d', 'e') THEN et.oid END"
    " FROM pg_catalog.pg_attribute a"
    " JOIN pg_catalog.pg_type t ON t.oid = a.atttypid"
    " JOIN pg_catalog.pg_type bt ON bt.oid = CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE t.oid END"
    " LEFT JOIN pg_catalog.pg_type et ON et.oid = t.typelem AND t.typcategory = 'A'"
    " LEFT JOIN pg_catalog.pg_index i ON i.indrelid = a.attrelid AND i.indisprimary"
    " WHERE a.attrelid = ANY ($1::oid[]) AND a.attnum > 0 AND NOT a.attisdropped"
    " ORDER BY a.attrelid, a.attnum";

// Foreign keys (not the copies the server keeps on partitions) and unique indexes without
// predicate or expression, of the same tables; column numbers as arrays.
constexpr const char* kKeysSql =
    "SELECT c.conrelid, 'f', c.conname, c.conkey::int2[]::text, c.confrelid, c.confkey::int2[]::text,"
    " c.confrelid::regclass::text"
    " FROM pg_catalog.pg_constraint c"
    " WHERE c.contype = 'f' AND c.conrelid = ANY ($1::oid[]) AND c.conparentid = 0"
    " UNION ALL"
    " SELECT i.indrelid, 'u', ic.relname, i.indkey::int2[]::text, 0, NULL, NULL"
    " FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid"
    " WHERE i.indrelid = ANY ($1::oid[]) AND i.indisunique AND NOT i.indisprimary"
    " AND i.indpred IS NULL AND i.indexprs IS NULL"
    " ORDER BY 1, 2, 3";

// Domains and enums of the visible schemas, without those an extension owns (the earth
// domain of earthdistance): one row per enum label and per domain check. Then, of kind 'x'
// and after every type, the extensions of the database but PL/pgSQL, which every database
// has: what they own (tables, domains, types, functions) CREATE EXTENSION makes.
constexpr const char* kTypesSql =
    "SELECT t.oid, " TAVIX_PG_TYPE_NAME("n", "t") ", t.typtype,"
    " CASE WHEN t.typtype = 'd' THEN pg_catalog.format_type(t.typbasetype, t.typtypmod) END,"
    " CASE WHEN b.typtype IN ('d', 'e') THEN b.oid END, t.typnotnull, x.kind, x.item, x.ord"
    " FROM pg_catalog.pg_type t JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace"
    " LEFT JOIN pg_catalog.pg_type b ON b.oid = t.typbasetype"
    " LEFT JOIN LATERAL (SELECT 'l' AS kind, e.enumlabel::text AS item, e.enumsortorder::float8 AS ord"
    " FROM pg_catalog.pg_enum e WHERE e.enumtypid = t.oid"
    " UNION ALL SELECT 'c', pg_catalog.pg_get_constraintdef(c.oid), c.oid::text::float8"
    " FROM pg_catalog.pg_constraint c WHERE c.contypid = t.oid AND c.contype = 'c') x ON true"
    " WHERE t.typtype IN ('d', 'e') AND n.nspname NOT IN ('pg_catalog', 'information_schema')"
    " AND n.nspname <> 'pg_toast' AND pg_catalog.has_schema_privilege(n.oid, 'USAGE')"
    " AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d WHERE d.classid = 'pg_catalog.pg_type'::regclass"
    " AND d.objid = t.oid AND d.deptype = 'e')"
    " UNION ALL SELECT NULL, NULL, e.extname, NULL, 'x', NULL, NULL, NULL, NULL, NULL, NULL"
    " FROM pg_catalog.pg_extension e WHERE e.extname <> 'plpgsql'"
    " ORDER BY 1, 9, 11, 3";

#undef TAVIX_PG_TYPE_NAME

// The partition flag is tested before relkind because a partition has an ordinary relkind of its
// own: one that is itself partitioned has 'p' and must still count as a partition.
TTableKind KindOfRelation(char relkind, bool partition) {
  if (partition) return TTableKind::Partition;
  switch (relkind) {
    case 'p':
      return TTableKind::Partitioned;
    case 'v':
      return TTableKind::View;
    case 'm':
      return TTableKind::MaterializedView;
    case 'f':
      return TTableKind::ForeignTable;
    default:
      return TTableKind::Table;
  }
}

// The numbers of an int2[] in its text form, "{1,3}" or "[0:1]={1,3}".
std::vector<int> Numbers(const char* text) {
  std::vector<int> out;
  // Starting at the brace skips the bounds that the server prints for arrays not based at 1: in
  // "[0:1]={1,3}" the 0 and 1 are bounds, and only 1 and 3 are column numbers. The minus sign is
  // kept because system columns have negative numbers.
  const char* p = std::strchr(text, '{');
  if (p == nullptr) return out;
  while (*p) {
    if (*p == '-' || (*p >= '0' && *p <= '9')) {
      char* end = nullptr;
      out.push_back(static_cast<int>(std::strtol(p, &end, 10)));
      p = end;
    } else {
      ++p;
    }
  }
  return out;
}

// "CHECK ((VALUE > 0))" without the word and its outer parentheses: "(VALUE > 0)".
std::string CheckCondition(const std::string& definition) {
  std::string s = definition;
  if (s.rfind("CHECK (", 0) == 0 && s.size() > 7) {
    // Searching for the last parenthesis also drops a suffix: in "CHECK ((VALUE > 0)) NOT VALID"
    // it is at 18, so 11 characters from position 7 give "(VALUE > 0)". A text of another form is
    // returned unchanged.
    const auto close = s.rfind(')');
    if (close != std::string::npos && close > 7) s = s.substr(7, close - 7);
  }
  return s;
}

// PQgetvalue gives an empty string for NULL as well as for an empty value, so callers that must
// tell them apart ask here.
bool IsNull(const PGresult* r, int row, int column) { return PQgetisnull(r, row, column) != 0; }

enum class TWaitEnd { Ready, TimedOut, Cancelled };

// Waits until libpq has sent the statement and holds its whole next result. libpq's own
// wait has no end when the server or the network stops answering, and a server-side
// statement_timeout is no help then, so the wait is ours: the socket is polled in short
// steps, with the cancel flag read at each, until the server has been silent for
// `seconds` (0: no limit). Every sign of the server starts the silence anew, so a long
// answer that keeps coming is not cut.
TWaitEnd WaitForAnswer(PGconn* conn, int seconds, const TCancelFlag* cancel) {
  using TClock = std::chrono::steady_clock;
  constexpr int kStepMs = 100;
  auto deadline = TClock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const int flushed = PQflush(conn);
    // A broken connection is not waited for: PQgetResult says what broke.
    if (flushed < 0 || !PQconsumeInput(conn)) return TWaitEnd::Ready;
    if (flushed == 0 && !PQisBusy(conn)) return TWaitEnd::Ready;
    if (IsCancelled(cancel)) return TWaitEnd::Cancelled;
    int wait = kStepMs;
    if (seconds > 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
      if (left <= 0) return TWaitEnd::TimedOut;
      wait = static_cast<int>(std::min<long long>(wait, left));
    }
    pollfd socket{PQsocket(conn), static_cast<short>(POLLIN | (flushed == 1 ? POLLOUT : 0)), 0};
    if (poll(&socket, 1, wait) > 0) deadline = TClock::now() + std::chrono::seconds(seconds);
  }
}

std::string Seconds(int seconds) { return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"); }

}  // namespace

// Expects the base type's name and modifier when the column is of a domain, as the columns
// statement delivers them. A type found in neither list, such as an enum or an array, keeps the
// kind a new TFieldDef starts with.
TFieldDef PgField(const std::string& name, const std::string& typeName, int typmod, bool inKey) {
  TFieldDef f;
  f.Name = name;
  f.InKey = inKey;
  if (StringTypes().count(typeName)) {
    // The modifier of varchar(n) and char(n) is n plus a 4-byte header, so varchar(20) arrives as
    // 24 and gives size 20. Without a declared length it is -1, and the column is treated as a
    // memo.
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

// conn_ gets PQfinish as its deleter before Connect runs, so a throw from there still closes a
// connection it holds.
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
    bool cancelled = false;
    const int seconds = ConnectSeconds(dbEntry);
    conn_.reset(ConnectAndWait(keys.data(), values.data(), seconds, dbEntry.Cancel, timedOut, cancelled));
    Wipe(password);
    if (cancelled) throw EDatabaseError(kCancelledText);
    if (conn_ && PQstatus(conn_.get()) == CONNECTION_OK) {
      PQsetErrorVerbosity(conn_.get(), PQERRORS_DEFAULT);
      // Sending never blocks either; Answer waits.
      PQsetnonblocking(conn_.get(), 1);
      statementSeconds_ = dbEntry.StatementSeconds;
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

void TPgDatabase::Send(const char* sql, const char* parameter, const std::string& failure) {
  if (!conn_) throw EDatabaseError(failure + "the connection was closed after a statement was given up.");
  const char* params[] = {parameter};
  // Without a parameter as PQexec sends, so a text of several statements runs as before.
  const int sent = parameter ? PQsendQueryParams(conn_.get(), sql, 1, nullptr, params, nullptr, nullptr, 0)
                             : PQsendQuery(conn_.get(), sql);
  if (!sent) throw EDatabaseError(failure + FirstLine(PQerrorMessage(conn_.get())));
}

TPgDatabase::TResult TPgDatabase::Answer(const std::string& failure) {
  TResult kept(nullptr, &PQclear);
  for (;;) {
    const TWaitEnd end = WaitForAnswer(conn_.get(), statementSeconds_, CancelFlag());
    if (end != TWaitEnd::Ready) {
      // A server that does not answer cannot be asked to cancel either (PQcancel waits for
      // its answer): the connection goes, and the server ends the statement with it.
      shutdown(PQsocket(conn_.get()), SHUT_RDWR);
      conn_.reset();
      lost_ = true;
      if (end == TWaitEnd::Cancelled) throw EDatabaseError(kCancelledText);
      throw EDatabaseError(failure + "no answer from the server in " + Seconds(statementSeconds_) +
                           "; the connection was closed.");
    }
    PGresult* r = PQgetResult(conn_.get());
    if (!r) break;
    const bool keptFailed = kept && PQresultStatus(kept.get()) != PGRES_COMMAND_OK &&
                            PQresultStatus(kept.get()) != PGRES_TUPLES_OK;
    if (!keptFailed)
      kept.reset(r);
    else
      PQclear(r);
  }
  return kept;
}

TPgDatabase::TResult TPgDatabase::Query(const char* sql, const char* parameter, const char* what) {
  const std::string failure = std::string("Cannot read the ") + what + " of \"" + name_ + "\": ";
  Send(sql, parameter, failure);
  ++queries_;
  TResult r = Answer(failure);
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
    const char* why = r ? PQresultErrorMessage(r.get()) : "";
    throw EDatabaseError(failure + FirstLine(why && *why ? why : PQerrorMessage(conn_.get())));
  }
  return r;
}

// index_ holds positions in catalog_.Tables, so the two must be emptied together.
void TPgDatabase::ForgetCatalog() {
  loaded_ = false;
  catalog_ = {};
  index_.clear();
}

void TPgDatabase::LoadCatalog() {
  if (loaded_) return;
  ForgetCatalog();
  auto& tables = catalog_.Tables;
  const TResult listed = Query(kTablesSql, "true", "tables");
  std::string oids = "{";
  std::unordered_map<std::string, std::size_t> byOid;
  for (int r = 0; r < PQntuples(listed.get()); ++r) {
    TTableDef t;
    const std::string oid = PQgetvalue(listed.get(), r, 0);
    t.Name = SchemaTableName(PQgetvalue(listed.get(), r, 1), PQgetvalue(listed.get(), r, 2),
                             PQgetvalue(listed.get(), r, 4)[0] == 't');
    t.System = PQgetvalue(listed.get(), r, 3)[0] == 't';
    t.Kind = KindOfRelation(PQgetvalue(listed.get(), r, 5)[0], PQgetvalue(listed.get(), r, 6)[0] == 't');
    // The parent's oid for now; its name once every entry is known.
    if (!IsNull(listed.get(), r, 7)) t.PartitionOf = PQgetvalue(listed.get(), r, 7);
    oids += (r ? "," : "") + oid;
    byOid.emplace(oid, tables.size());
    index_.emplace(t.Name, tables.size());
    tables.push_back(std::move(t));
  }
  oids += "}";
  for (auto& t : tables)
    if (!t.PartitionOf.empty()) {
      const auto p = byOid.find(t.PartitionOf);
      t.PartitionOf = p == byOid.end() ? std::string() : tables[p->second].Name;
    }

  const TResult columns = Query(kColumnsSql, oids.c_str(), "columns");
  // attnum -> name, per table, for the key columns below.
  std::unordered_map<std::size_t, std::unordered_map<int, std::string>> attnames;
  for (int r = 0; r < PQntuples(columns.get()); ++r) {
    const auto at = byOid.find(PQgetvalue(columns.get(), r, 0));
    if (at == byOid.end()) continue;
    const bool inKey = !IsNull(columns.get(), r, 4);
    TFieldDef f = PgField(PQgetvalue(columns.get(), r, 1), PQgetvalue(columns.get(), r, 2),
                          std::atoi(PQgetvalue(columns.get(), r, 3)), inKey);
    f.KeyPosition = inKey ? std::atoi(PQgetvalue(columns.get(), r, 4)) : 0;
    f.Nullable = PQgetvalue(columns.get(), r, 6)[0] != 't';
    f.DeclaredType = PQgetvalue(columns.get(), r, 7);
    f.UserType = PQgetvalue(columns.get(), r, 8);  // an oid for now; named below
    attnames[at->second][std::atoi(PQgetvalue(columns.get(), r, 5))] = f.Name;
    tables[at->second].Fields.push_back(std::move(f));
  }

  const TResult keys = Query(kKeysSql, oids.c_str(), "keys");
  const auto names = [&](std::size_t table, const std::vector<int>& numbers) {
    std::vector<std::string> out;
    const auto& known = attnames[table];
    for (int n : numbers) {
      const auto it = known.find(n);
      out.push_back(it == known.end() ? std::string() : it->second);
    }
    return out;
  };
  for (int r = 0; r < PQntuples(keys.get()); ++r) {
    const auto at = byOid.find(PQgetvalue(keys.get(), r, 0));
    if (at == byOid.end()) continue;
    TTableDef& table = tables[at->second];
    const std::vector<std::string> cols = names(at->second, Numbers(PQgetvalue(keys.get(), r, 3)));
    // A key over a system column (oid, ctid) names none of the columns read.
    if (std::find(cols.begin(), cols.end(), std::string()) != cols.end()) continue;
    if (PQgetvalue(keys.get(), r, 1)[0] == 'u') {
      table.UniqueKeys.push_back({PQgetvalue(keys.get(), r, 2), cols});
      continue;
    }
    TForeignKeyDef fk;
    fk.Name = PQgetvalue(keys.get(), r, 2);
    fk.Columns = cols;
    const auto parent = byOid.find(PQgetvalue(keys.get(), r, 4));
    const std::vector<int> refs = Numbers(PQgetvalue(keys.get(), r, 5));
    if (parent != byOid.end()) {
      fk.RefTable = tables[parent->second].Name;
      fk.RefColumns = names(parent->second, refs);
    } else {
      fk.RefTable = PQgetvalue(keys.get(), r, 6);
      fk.RefColumns.assign(refs.size(), std::string());
    }
    table.ForeignKeys.push_back(std::move(fk));
  }

  const TResult types = Query(kTypesSql, nullptr, "types");
  std::unordered_map<std::string, std::string> typeNames;  // oid -> name
  std::string last;
  for (int r = 0; r < PQntuples(types.get()); ++r) {
    if (PQgetvalue(types.get(), r, 4)[0] == 'x') {
      catalog_.Extensions.push_back(PQgetvalue(types.get(), r, 2));
      continue;
    }
    const std::string oid = PQgetvalue(types.get(), r, 0);
    if (oid != last) {
      TUserTypeDef t;
      t.Name = SchemaTableName(PQgetvalue(types.get(), r, 1), PQgetvalue(types.get(), r, 2),
                               PQgetvalue(types.get(), r, 3)[0] == 't');
      t.Kind = PQgetvalue(types.get(), r, 4)[0] == 'e' ? TUserTypeKind::Enum : TUserTypeKind::Domain;
      t.BaseType = PQgetvalue(types.get(), r, 5);
      t.BaseUserType = PQgetvalue(types.get(), r, 6);  // an oid for now
      t.NotNull = PQgetvalue(types.get(), r, 7)[0] == 't';
      typeNames.emplace(oid, t.Name);
      catalog_.Types.push_back(std::move(t));
      last = oid;
    }
    if (IsNull(types.get(), r, 8)) continue;
    const std::string item = PQgetvalue(types.get(), r, 9);
    if (PQgetvalue(types.get(), r, 8)[0] == 'l')
      catalog_.Types.back().Labels.push_back(item);
    else
      catalog_.Types.back().Checks.push_back(CheckCondition(item));
  }
  const auto typeName = [&](std::string& oid) {
    if (oid.empty()) return;
    const auto it = typeNames.find(oid);
    oid = it == typeNames.end() ? std::string() : it->second;
  };
  for (auto& t : catalog_.Types) typeName(t.BaseUserType);
  for (auto& t : tables)
    for (auto& f : t.Fields) typeName(f.UserType);
  loaded_ = true;
}

// The reference is to the member itself, so its contents change when the catalog is forgotten and
// read again.
const TCatalog& TPgDatabase::Catalog() {
  LoadCatalog();
  return catalog_;
}

std::vector<std::string> TPgDatabase::TableNames(bool withSystemTables) {
  LoadCatalog();
  std::vector<std::string> names;
  // Keeps the order of the statement, with the current schema first. Partitions are left out; they
  // can be found in Catalog with the name of their parent.
  for (const auto& t : catalog_.Tables)
    if (t.Kind != TTableKind::Partition && (withSystemTables || !t.System)) names.push_back(t.Name);
  return names;
}

std::vector<TFieldDef> TPgDatabase::Fields(const std::string& table) {
  LoadCatalog();
  const auto it = index_.find(table);
  // Partitions are refused just like unknown names, in line with TableNames. System tables are
  // accepted even if they were not asked for in a listing.
  if (it == index_.end() || catalog_.Tables[it->second].Kind == TTableKind::Partition)
    throw EDatabaseError("Cannot open table \"" + table + "\": it is not a table of \"" + name_ + "\".");
  return catalog_.Tables[it->second].Fields;
}

}  // namespace tavix
