/*
 * Opens one connection to a MariaDB or MySQL server and builds from information_schema a catalog
 * of tables, columns and keys. The constructor logs in, asking for a password again for as long as
 * the server refuses it; the catalog is read later, on first use. Each statement passes through
 * RealQuery and StoreResult, which both wait in Await, where silence or a cancel closes the
 * connection for good. LoadCatalog turns the rows into entries of catalog_ and records each place
 * in index_, so the two must change together. The user part and the system part are loaded
 * separately, the user part first.
 */
#include "dbtools/drivers/MariaDbDatabase.h"

#include <mysql.h>
#include <mysqld_error.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <tuple>

namespace tavix {

namespace {

using TResult = std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)>;

// Writes through a volatile pointer, since the compiler may drop plain stores to memory that is
// not read again. The zeros must go in before clear(), which only resets the length and would
// leave the characters in the buffer.
void Wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

// For a C string held by the library: zeroes up to the terminator, so the length is lost and the
// string reads as empty afterwards. Null is accepted.
void Wipe(char* secret) {
  if (!secret) return;
  volatile char* p = secret;
  while (*p) *p++ = 0;
}

// Changes A to Z only, without regard to the locale. The bytes of a multi-byte UTF-8 character lie
// outside that range and pass through untouched.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The server's own schemas.
constexpr const char* kSystemSchemas = "('information_schema', 'mysql', 'performance_schema', 'sys')";

// Whether a row's schema is the connection's database, compared byte for byte (the
// catalog's own comparison ignores letter case).
constexpr const char* kIsDefault = "CAST(TABLE_SCHEMA AS BINARY) = CAST(DATABASE() AS BINARY)";
// The same test for a view that names its schema column otherwise. Without a chosen database
// DATABASE() is NULL, so the comparison gives NULL too, which LoadCatalog takes as "not the
// default".
constexpr const char* kIsConstraintDefault = "CAST(CONSTRAINT_SCHEMA AS BINARY) = CAST(DATABASE() AS BINARY)";

// One row of the lookup below. Size is nonzero only in the ftString rows.
struct TKindOf {
  const char* Type;
  TFieldKind Kind;
  int Size;
};

// Type names must be in lower case and appear once: MariaDbField lowers the server's text before
// comparing and lets the last match win. A type that is not here keeps the default kind of
// TFieldDef.
constexpr TKindOf kKinds[] = {
    {"tinyint", ftSmallint, 0},   {"smallint", ftSmallint, 0}, {"year", ftSmallint, 0},
    {"mediumint", ftInteger, 0},  {"int", ftInteger, 0},       {"integer", ftInteger, 0},
    {"bigint", ftInteger, 0},     {"decimal", ftBCD, 0},       {"numeric", ftBCD, 0},
    {"float", ftFloat, 0},        {"double", ftFloat, 0},      {"real", ftFloat, 0},
    {"date", ftDate, 0},          {"time", ftTime, 0},         {"datetime", ftDateTime, 0},
    {"timestamp", ftDateTime, 0}, {"tinytext", ftMemo, 0},     {"text", ftMemo, 0},
    {"mediumtext", ftMemo, 0},    {"longtext", ftMemo, 0},     {"json", ftMemo, 0},
    {"tinyblob", ftBlob, 0},      {"blob", ftBlob, 0},         {"mediumblob", ftBlob, 0},
    {"longblob", ftBlob, 0},      {"uuid", ftString, 36},      {"inet4", ftString, 15},
    {"inet6", ftString, 39},
};

// A table as listed: qualified by its schema outside the chosen database.
std::string ListedName(const std::string& schema, const std::string& table) {
  return schema.empty() ? table : schema + "." + table;
}

// SQL NULL becomes an empty string, so callers that must tell the two apart test row[i]
// themselves. The explicit length keeps values that contain a zero byte whole.
std::string Text(MYSQL_ROW row, const unsigned long* lengths, unsigned i) {
  return row[i] ? std::string(row[i], lengths[i]) : std::string();
}

// Runs the login, a call of the client library's non-blocking interface, to its end as the
// blocking call would (the library's connect and read time limits included), reading
// `cancel` every 100 ms. False when it was cancelled; the connection is then unusable.
template <class TResume>
bool AwaitConnect(MYSQL* conn, int status, TResume resume, const TCancelFlag* cancel) {
  using TClock = std::chrono::steady_clock;
  // The longest time that passes between two looks at the cancel flag.
  constexpr long long kStepMs = 100;
  auto timeoutAt = TClock::now() + std::chrono::milliseconds(mysql_get_timeout_value_ms(conn));
  while (status != 0) {
    if (IsCancelled(cancel)) return false;
    short events = 0;
    if (status & MYSQL_WAIT_READ) events |= POLLIN;
    if (status & MYSQL_WAIT_WRITE) events |= POLLOUT;
    if (status & MYSQL_WAIT_EXCEPT) events |= POLLPRI;
    // With 40 ms left of the library's limit the wait is min(100, 40) = 40; once the limit has
    // passed, the negative rest is raised to 0, because poll takes a negative time as "wait
    // forever".
    long long wait = kStepMs;
    if (status & MYSQL_WAIT_TIMEOUT)
      wait = std::max<long long>(
          0,
          std::min<long long>(wait,
                   std::chrono::duration_cast<std::chrono::milliseconds>(timeoutAt - TClock::now()).count()));
    pollfd socket{mysql_get_socket(conn), events, 0};
    // The library may wait for time alone, with no socket event. There is nothing to poll then,
    // and the sleep below keeps the loop from spinning.
    const int polled = events ? poll(&socket, 1, static_cast<int>(wait)) : 0;
    if (!events && wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    int ready = 0;
    if (polled > 0) {
      // A hang-up or an error counts as both readable and writable, so that the library's call
      // runs on and reports the failure itself.
      if (socket.revents & (POLLIN | POLLHUP | POLLERR)) ready |= MYSQL_WAIT_READ;
      if (socket.revents & (POLLOUT | POLLHUP | POLLERR)) ready |= MYSQL_WAIT_WRITE;
      if (socket.revents & POLLPRI) ready |= MYSQL_WAIT_EXCEPT;
      // Poll woke for something not mapped above. The awaited events are handed back, as otherwise
      // the loop would poll the same socket again at once without progress.
      if (ready == 0) ready = status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
    } else if ((status & MYSQL_WAIT_TIMEOUT) && TClock::now() >= timeoutAt) {
      // The library is told of its timeout only when the socket brought nothing in this round, so
      // data that arrives at the last moment still counts.
      ready = MYSQL_WAIT_TIMEOUT;
    }
    // Only a step has passed: go round to the cancel check without disturbing the library's call.
    if (ready == 0) continue;
    // The new status may name other events and a new limit, so the clock is set again for it
    // below.
    status = resume(ready);
    if (status & MYSQL_WAIT_TIMEOUT)
      timeoutAt = TClock::now() + std::chrono::milliseconds(mysql_get_timeout_value_ms(conn));
  }
  return true;
}

}  // namespace

// Compares in lower case, and tests the types that need a length or the full column type before
// the plain lookup in kKinds. For example "VARCHAR" with a maxLength of 40 gives ftString and the
// size ClampFieldSize(40), while "int" falls through to the table and gives ftInteger with size 0.
TFieldDef MariaDbField(const std::string& name, const std::string& dataType, const std::string& columnType,
                       long long maxLength, bool inKey) {
  TFieldDef f;
  f.Name = name;
  f.InKey = inKey;
  const std::string type = Lower(dataType);
  const std::string full = Lower(columnType);
  if (type == "char" || type == "varchar" || type == "enum" || type == "set") {
    f.Kind = ftString;
    f.Size = ClampFieldSize(maxLength);
  } else if (type == "binary") {
    f.Kind = ftBytes;
    f.Size = ClampFieldSize(maxLength);
  } else if (type == "varbinary") {
    f.Kind = ftVarBytes;
    f.Size = ClampFieldSize(maxLength);
  } else if ((type == "tinyint" && full.rfind("tinyint(1)", 0) == 0) || full == "bit(1)") {
    // The test on tinyint is a prefix test, so "tinyint(1) unsigned" is a boolean too;
    // "tinyint(4)" is not and ends as ftSmallint through kKinds. A bit column must read exactly
    // "bit(1)".
    f.Kind = ftBoolean;  // the servers' own spelling of BOOLEAN
  } else if (type == "bit") {
    // Wider bit columns, such as bit(8), are bytes. Size keeps its default, as maxLength counts
    // characters and says nothing of bits.
    f.Kind = ftBytes;
  } else {
    for (const auto& k : kKinds)
      if (type == k.Type) {
        f.Kind = k.Kind;
        f.Size = static_cast<std::uint16_t>(k.Size);
      }
  }
  return f;
}

// Logs in before it returns but reads no catalog. name_ and schema_ are set first because Connect
// uses both.
TMariaDbDatabase::TMariaDbDatabase(const TDatabaseSpec& dbEntry, ILoginPrompt* login)
    : name_(dbEntry.Name), schema_(dbEntry.DbName) {
  // A refused or cancelled login ends the construction, so no destructor closes the handle.
  try {
    Connect(dbEntry, login);
  } catch (...) {
    // conn_ is still null here when the port was refused or mysql_init failed.
    if (conn_) mysql_close(conn_);
    conn_ = nullptr;
    throw;
  }
}

TMariaDbDatabase::~TMariaDbDatabase() {
  // Null after Await gave up on a statement, as it has closed the connection by then.
  if (conn_) mysql_close(conn_);
}

// Tries to log in until the server accepts, first without a password of its own. Each refusal asks
// the user and starts over with a new handle; the loop is left only by the return on success or by
// an exception, after which the constructor closes the handle.
void TMariaDbDatabase::Connect(const TDatabaseSpec& dbEntry, ILoginPrompt* login) {
  // Zero leaves the choice of port to the library.
  unsigned port = 0;
  if (!dbEntry.Port.empty()) {
    char* end = nullptr;
    // The whole text must be a number: "3306" ends at the terminator and passes, "33a" stops at
    // the letter, and "70000" is above 65535.
    const unsigned long value = std::strtoul(dbEntry.Port.c_str(), &end, 10);
    if (*end != '\0' || value == 0 || value > 65535)
      throw EDatabaseError("Cannot open database \"" + name_ + "\": port \"" + dbEntry.Port +
                           "\" is not a port number.");
    port = static_cast<unsigned>(value);
  }
  std::string optionFile;
  if (const char* home = std::getenv("HOME"); home && home[0]) {
    // The overload with an error code does not throw, so a home directory that cannot be read
    // counts as having no option file.
    std::error_code ec;
    optionFile = std::string(home) + "/.my.cnf";
    if (!std::filesystem::is_regular_file(optionFile, ec)) optionFile.clear();
  }
  // Copies, because the login prompt can change both for the next attempt while dbEntry stays as
  // it is.
  std::string user = dbEntry.User;
  std::string password;
  bool triedPassword = false;
  for (;;) {
    // Every attempt needs a handle of its own, so the one of the refused attempt goes first.
    if (conn_) mysql_close(conn_);
    conn_ = mysql_init(nullptr);
    if (!conn_) throw EDatabaseError("Cannot open database \"" + name_ + "\": out of memory");
    const unsigned timeout = 15;
    const unsigned noLocalFiles = 0;
    // The login's own reads and writes are bounded too; the statements after it wait
    // through the non-blocking interface (Await).
    const unsigned ioTimeout =
        dbEntry.StatementSeconds > 0 ? static_cast<unsigned>(dbEntry.StatementSeconds) : 0;
    mysql_optionsv(conn_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // Zero or less means no limit, and the options are then left unset.
    if (ioTimeout > 0) {
      mysql_optionsv(conn_, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
      mysql_optionsv(conn_, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
    }
    // Must be set before the first _start call, which needs it. The argument is the stack size for
    // the suspended calls, 0 standing for the library's default.
    mysql_optionsv(conn_, MYSQL_OPT_NONBLOCK, 0);
    // Turns off LOAD DATA LOCAL, with which the client would read a file of this machine and send
    // it to the server.
    mysql_optionsv(conn_, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
    // Names and texts then arrive as UTF-8, and Literal escapes by the same character set.
    mysql_optionsv(conn_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(conn_, MYSQL_OPT_CONNECT_ATTR_ADD, "program_name", "tavix");
    // Empty settings are passed to the connect call as null rather than "", which lets the values
    // of the option file take their place.
    if (!optionFile.empty()) {
      mysql_optionsv(conn_, MYSQL_READ_DEFAULT_FILE, optionFile.c_str());
      mysql_optionsv(conn_, MYSQL_READ_DEFAULT_GROUP, "client");
    }
    MYSQL* done = nullptr;
    const bool cancelled = !AwaitConnect(
        conn_,
        mysql_real_connect_start(&done, conn_, dbEntry.Host.empty() ? nullptr : dbEntry.Host.c_str(),
                                 user.empty() ? nullptr : user.c_str(),
                                 password.empty() ? nullptr : password.c_str(),
                                 schema_.empty() ? nullptr : schema_.c_str(), port, nullptr, 0),
        [&](int ready) { return mysql_real_connect_cont(&done, conn_, ready); }, dbEntry.Cancel);
    // Only now may the password go: the suspended login reads it through the pointer it was given.
    // It is wiped before any of the exits below, whatever the outcome.
    Wipe(password);
    // Comes before the error is read, since a login left half done has no outcome to report.
    if (cancelled) throw EDatabaseError(kCancelledText);
    if (done) {
      // The library keeps the password for a reconnect, which is never asked for.
      Wipe(conn_->passwd);
      // Decides whether LoadCatalog asks for the JSON checks, which it does of MariaDB servers
      // only.
      const char* server = mysql_get_server_info(conn_);
      mariaDb_ = server != nullptr && std::string(server).find("MariaDB") != std::string::npos;
      statementSeconds_ = dbEntry.StatementSeconds;
      return;
    }
    const unsigned code = mysql_errno(conn_);
    const std::string why = mysql_error(conn_);
    // Only these two refusals lead to a prompt. Another password would not help with an unknown
    // database or a host that cannot be reached, so those end the login.
    const bool wantsLogin = code == ER_ACCESS_DENIED_ERROR || code == ER_ACCESS_DENIED_NO_PASSWORD_ERROR;
    if (!wantsLogin) throw EDatabaseError("Cannot open database \"" + name_ + "\": " + why);
    if (!login) throw EDatabaseError("Login to database \"" + name_ + "\" refused: " + why);
    // The first request, before any password was typed, carries no refusal.
    const std::string refusal = triedPassword ? why : std::string();
    if (!login->Ask(name_, refusal, user, password))
      throw EDatabaseError("Login to database \"" + name_ + "\" cancelled.");
    triedPassword = true;
  }
}

// Drives a call begun by one of the _start functions: `status` holds the events the library waits
// for, and `resume` continues the call once some have come. Needs an open connection. After an
// exception conn_ is null, and nothing more may be asked of it.
int TMariaDbDatabase::Await(int status, const std::function<int(int)>& resume, const std::string& failure) {
  constexpr int kStepMs = 100;
  const bool limited = statementSeconds_ > 0;
  // The limit is on the server's silence: every sign of it starts the wait anew.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(statementSeconds_);
  while (status != 0) {
    const bool cancelled = IsCancelled(CancelFlag());
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    // With no limit the deadline has passed from the start, so `left` counts only when `limited`
    // is set.
    if (cancelled || (limited && left <= 0)) {
      // The library's call is left unfinished: the connection cannot be used again.
      shutdown(mysql_get_socket(conn_), SHUT_RDWR);
      mysql_close(conn_);
      // Null is the mark of a lost connection: Lost reports it, RealQuery refuses further
      // statements, and the destructor does not close a second time.
      conn_ = nullptr;
      if (cancelled) throw EDatabaseError(kCancelledText);
      const std::string seconds =
          std::to_string(statementSeconds_) + (statementSeconds_ == 1 ? " second" : " seconds");
      throw EDatabaseError(failure + "no answer from the server in " + seconds +
                           "; the connection was closed.");
    }
    short events = 0;
    if (status & MYSQL_WAIT_READ) events |= POLLIN;
    if (status & MYSQL_WAIT_WRITE) events |= POLLOUT;
    if (status & MYSQL_WAIT_EXCEPT) events |= POLLPRI;
    pollfd socket{mysql_get_socket(conn_), events, 0};
    // The check above guarantees `left` > 0 under a limit, so the wait is never negative, which
    // would mean forever. With 30 ms left it is 30, otherwise at most 100.
    const int wait = static_cast<int>(limited ? std::min<long long>(kStepMs, left) : kStepMs);
    if (poll(&socket, 1, wait) <= 0) {
      // The library's own read and write time limits are never shorter than ours.
      continue;
    }
    int ready = 0;
    if (socket.revents & (POLLIN | POLLHUP | POLLERR)) ready |= MYSQL_WAIT_READ;
    if (socket.revents & (POLLOUT | POLLHUP | POLLERR)) ready |= MYSQL_WAIT_WRITE;
    if (socket.revents & POLLPRI) ready |= MYSQL_WAIT_EXCEPT;
    if (ready == 0) ready = status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
    // With a limit of 30 seconds, an answer that comes in pieces 20 seconds apart is read to its
    // end, however long it takes in all.
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(statementSeconds_);
    status = resume(ready);
  }
  // Always 0 here. The outcome of the call is in the variable the caller gave to the library.
  return status;
}

// The one place that checks for a closed connection, so StoreResult and NextResult may only follow
// it. An SQL error is not thrown but returned as nonzero, with the text left in mysql_error; only
// a lost connection or a wait given up raises.
int TMariaDbDatabase::RealQuery(const std::string& sql, const std::string& failure) {
  if (!conn_) throw EDatabaseError(failure + "the connection was closed after a statement was given up.");
  int result = 0;
  // `result` and `sql` are used by the library across the suspended call, so both must live until
  // Await returns.
  Await(
      mysql_real_query_start(&result, conn_, sql.data(), sql.size()),
      [&](int ready) { return mysql_real_query_cont(&result, conn_, ready); }, failure);
  return result;
}

// Fetches the whole result into memory. The caller owns it and must free it with
// mysql_free_result. Null means either an error or a statement without rows, which the caller has
// to tell apart.
st_mysql_res* TMariaDbDatabase::StoreResult(const std::string& failure) {
  MYSQL_RES* result = nullptr;
  Await(
      mysql_store_result_start(&result, conn_),
      [&](int ready) { return mysql_store_result_cont(&result, conn_, ready); }, failure);
  return result;
}

// Returns the library's own code: 0 when another result follows, -1 when there is none, above 0
// for an error.
int TMariaDbDatabase::NextResult(const std::string& failure) {
  int result = 0;
  Await(
      mysql_next_result_start(&result, conn_),
      [&](int ready) { return mysql_next_result_cont(&result, conn_, ready); }, failure);
  return result;
}

// Needs an open connection, whose character set governs the escaping. The buffer allows for every
// byte doubled plus a terminator: "it's" has 4 bytes, so 9 are reserved, 5 are used, and the
// literal with its quotes has 7.
std::string TMariaDbDatabase::Literal(const std::string& text) const {
  std::string out(text.size() * 2 + 1, '\0');
  const unsigned long n = mysql_real_escape_string(conn_, out.data(), text.data(), text.size());
  out.resize(n);
  return "'" + out + "'";
}

// Everything goes together: index_ holds places in catalog_.Tables, and a flag left set would keep
// the emptied part from being read again. The query count runs on.
void TMariaDbDatabase::ForgetCatalog() {
  userLoaded_ = systemLoaded_ = false;
  catalog_ = {};
  index_.clear();
}

// Appends one part to the catalog, once. The order of the queries matters: columns, checks and
// keys look up the entries made from the tables, and the checks and keys also need the columns
// already in place.
void TMariaDbDatabase::LoadCatalog(bool system) {
  // A reference, so the assignment at the end marks the part that was read and leaves the other
  // alone.
  bool& loaded = system ? systemLoaded_ : userLoaded_;
  if (loaded) return;
  // The schemas read, by the view's column that holds them.
  const auto whereOn = [&](const std::string& column) {
    // For the chosen database "shop" the user part reads TABLE_SCHEMA = 'shop'; with none chosen
    // it reads every schema but the server's own.
    return system            ? column + " IN " + kSystemSchemas
           : schema_.empty() ? column + " NOT IN " + kSystemSchemas
                             : column + " = " + Literal(schema_);
  };
  const std::string where = whereOn("TABLE_SCHEMA");
  const auto query = [&](const std::string& what, const std::string& sql) {
    // Counted before sending, so a statement that fails is included in CatalogQueries.
    ++queries_;
    const std::string failure = "Cannot read the " + what + " of \"" + name_ + "\": ";
    if (RealQuery(sql, failure) != 0) throw EDatabaseError(failure + mysql_error(conn_));
    TResult result(StoreResult(failure), &mysql_free_result);
    if (!result) throw EDatabaseError(failure + mysql_error(conn_));
    return result;
  };
  // The listed name of a row's table (columns 0 to 2: schema, table, whether the schema is
  // the connection's database). False for a row of another database than the chosen one,
  // which the catalog matched without regard to letter case.
  const auto listed = [&](MYSQL_ROW row, const unsigned long* lengths, std::string& out) {
    const bool isDefault = row[2] && row[2][0] == '1';
    if (!system && !schema_.empty() && !isDefault) return false;
    // A table "orders" of the connection's database is listed as "orders", one of the database
    // "sales" as "sales.orders".
    out = ListedName(isDefault ? std::string() : Text(row, lengths, 0), Text(row, lengths, 1));
    return true;
  };
  // Entries from here on belong to this part. `entry` gives null for earlier ones, so their
  // columns and keys are not added twice.
  const std::size_t first = catalog_.Tables.size();
  // The entry of a listed name among those this part added.
  const auto entry = [&](const std::string& name) -> TTableDef* {
    const auto it = index_.find(name);
    return it == index_.end() || it->second < first ? nullptr : &catalog_.Tables[it->second];
  };

  TResult tables = query("tables", std::string("SELECT TABLE_SCHEMA, TABLE_NAME, ") + kIsDefault +
                                       ", TABLE_TYPE FROM information_schema.TABLES WHERE " + where +
                                       " AND TABLE_TYPE IN ('BASE TABLE', 'SYSTEM VERSIONED', 'VIEW', "
                                       "'SYSTEM VIEW')");
  // (outside the chosen database, schema, listed name, a view)
  std::vector<std::tuple<bool, std::string, std::string, bool>> order;
  while (MYSQL_ROW row = mysql_fetch_row(tables.get())) {
    const unsigned long* lengths = mysql_fetch_lengths(tables.get());
    std::string name;
    if (!listed(row, lengths, name)) continue;
    const std::string type = Text(row, lengths, 3);
    // False sorts before true, which puts the connection's own database ahead of the others.
    order.emplace_back(!(row[2] && row[2][0] == '1'), Text(row, lengths, 0), name,
                       type == "VIEW" || type == "SYSTEM VIEW");
  }
  // Sorted here so that the order goes by bytes and does not depend on the server's collation.
  std::sort(order.begin(), order.end());
  for (const auto& [outside, schema, name, view] : order) {
    // When the chosen database is "mysql", its tables carry the same short names in both parts,
    // and the entry made first stays.
    if (index_.count(name)) continue;  // listed by the other part
    TTableDef t;
    t.Name = name;
    t.System = system;
    t.Kind = view ? TTableKind::View : TTableKind::Table;
    // The size before the push is the place the entry is about to take. After this loop Tables no
    // longer grows, so pointers from `entry` hold for the rest of the load.
    index_.emplace(name, catalog_.Tables.size());
    catalog_.Tables.push_back(std::move(t));
  }

  TResult columns = query("columns", std::string("SELECT TABLE_SCHEMA, TABLE_NAME, ") + kIsDefault +
                                         ", COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, CHARACTER_MAXIMUM_LENGTH,"
                                         " IS_NULLABLE FROM information_schema.COLUMNS WHERE " +
                                         where + " ORDER BY TABLE_SCHEMA, TABLE_NAME, ORDINAL_POSITION");
  while (MYSQL_ROW row = mysql_fetch_row(columns.get())) {
    const unsigned long* lengths = mysql_fetch_lengths(columns.get());
    std::string name;
    if (!listed(row, lengths, name)) continue;
    TTableDef* t = entry(name);
    // No entry, for instance, for a table whose type the first query left out, or one created
    // between the two statements.
    if (!t) continue;
    // The length is NULL for types without one and is passed as 0. The key flag starts as false;
    // the rows of the primary key set it further down.
    TFieldDef f = MariaDbField(Text(row, lengths, 3), Text(row, lengths, 4), Text(row, lengths, 5),
                               row[6] ? std::atoll(row[6]) : 0, false);
    f.DeclaredType = Text(row, lengths, 5);
    f.Nullable = Text(row, lengths, 7) != "NO";
    t->Fields.push_back(std::move(f));
  }

  // MariaDB keeps a JSON column as LONGTEXT with a check of the column's own name,
  // json_valid(`column`): such a column is read as json, the type it was declared with.
  // (MySQL has a JSON type of its own, and no table names in this view.)
  if (mariaDb_) {
    // Filtered on the view's own schema column, which the server narrows its reading by.
    TResult checks =
        query("checks", std::string("SELECT CONSTRAINT_SCHEMA, TABLE_NAME, ") + kIsConstraintDefault +
                            ", CONSTRAINT_NAME, CHECK_CLAUSE FROM information_schema.CHECK_CONSTRAINTS"
                            " WHERE " +
                            whereOn("CONSTRAINT_SCHEMA") +
                            " AND LEVEL = 'Column' AND CHECK_CLAUSE LIKE 'json\\_valid(%'");
    while (MYSQL_ROW row = mysql_fetch_row(checks.get())) {
      const unsigned long* lengths = mysql_fetch_lengths(checks.get());
      std::string name;
      if (!listed(row, lengths, name)) continue;
      TTableDef* t = entry(name);
      if (!t) continue;
      const std::string column = Text(row, lengths, 3);
      // Builds the clause as the server writes it, with backquotes doubled: the column a`b gives
      // json_valid(`a``b`). Only an exact match counts, so a longer condition that merely begins
      // this way leaves the column as it is.
      std::string quoted = "`";
      for (char c : column) quoted += c == '`' ? std::string("``") : std::string(1, c);
      if (Text(row, lengths, 4) != "json_valid(" + quoted + "`)") continue;
      // Kind needs no change, as kKinds gives ftMemo for longtext and json alike.
      for (auto& f : t->Fields)
        if (f.Name == column && Lower(f.DeclaredType) == "longtext") f.DeclaredType = "json";
    }
  }

  // Every column of the primary, unique and foreign keys, key by key in the key's order.
  TResult keys =
      query("keys", std::string("SELECT TABLE_SCHEMA, TABLE_NAME, ") + kIsDefault +
                        ", CONSTRAINT_NAME, COLUMN_NAME, ORDINAL_POSITION, REFERENCED_TABLE_SCHEMA,"
                        " REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME,"
                        " CAST(REFERENCED_TABLE_SCHEMA AS BINARY) = CAST(DATABASE() AS BINARY)"
                        " FROM information_schema.KEY_COLUMN_USAGE WHERE " +
                        where + " ORDER BY TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, ORDINAL_POSITION");
  // Column names as the table spells them: the servers compare them without letter case,
  // and a key may be written in another case than the column.
  const auto spelled = [](const TTableDef* t, const std::string& column) {
    // Null stands for a referenced table that is not in the catalog; the name is then kept as the
    // server gave it.
    if (!t) return column;
    // The exact spelling is tried over all columns before case is ignored.
    for (const auto& f : t->Fields)
      if (f.Name == column) return column;
    for (const auto& f : t->Fields)
      if (Lower(f.Name) == Lower(column)) return f.Name;
    return column;
  };
  // Holds places and not pointers, because the key vectors move as they grow. The table is part of
  // the key, since two tables may have constraints of the same name.
  std::map<std::pair<std::size_t, std::string>, std::pair<bool, std::size_t>> keyAt;  // -> (foreign, place)
  while (MYSQL_ROW row = mysql_fetch_row(keys.get())) {
    const unsigned long* lengths = mysql_fetch_lengths(keys.get());
    std::string name;
    if (!listed(row, lengths, name)) continue;
    TTableDef* t = entry(name);
    if (!t) continue;
    const std::string constraint = Text(row, lengths, 3);
    const std::string column = spelled(t, Text(row, lengths, 4));
    // The servers give this name to every primary key. It is recorded on the columns themselves:
    // for a key over (a, b), a gets KeyPosition 1 and b gets 2.
    if (constraint == "PRIMARY") {
      for (auto& f : t->Fields)
        if (f.Name == column) {
          f.InKey = true;
          f.KeyPosition = std::atoi(row[5] ? row[5] : "0");
        }
      continue;
    }
    const std::size_t table = static_cast<std::size_t>(t - catalog_.Tables.data());
    // Only foreign keys have a referenced table; for a unique key the column is NULL.
    const bool foreign = row[7] != nullptr;
    auto at = keyAt.find({table, constraint});
    // The first row of a constraint makes its entry, and later rows add to it. For a foreign key
    // over (a, b) the row of a creates it at place 0, and the row of b finds (true, 0) and appends
    // there.
    if (at == keyAt.end()) {
      const std::size_t place = foreign ? t->ForeignKeys.size() : t->UniqueKeys.size();
      if (foreign) {
        TForeignKeyDef fk;
        fk.Name = constraint;
        const bool sameDatabase = row[9] && row[9][0] == '1';
        // Spelled like a listed name, so that it can be looked up in index_.
        fk.RefTable = ListedName(sameDatabase ? std::string() : Text(row, lengths, 6), Text(row, lengths, 7));
        t->ForeignKeys.push_back(std::move(fk));
      } else {
        t->UniqueKeys.push_back({constraint, {}});
      }
      at = keyAt.emplace(std::make_pair(table, constraint), std::make_pair(foreign, place)).first;
    }
    if (at->second.first) {
      TForeignKeyDef& fk = t->ForeignKeys[at->second.second];
      // Each row adds one name here and one to RefColumns, which keeps the two lists paired by
      // position.
      fk.Columns.push_back(column);
      const auto parent = index_.find(fk.RefTable);
      fk.RefColumns.push_back(spelled(parent == index_.end() ? nullptr : &catalog_.Tables[parent->second],
                                      Text(row, lengths, 8)));
    } else {
      t->UniqueKeys[at->second.second].Columns.push_back(column);
    }
  }
  loaded = true;
}

// The reference is to the member itself, so its contents change when the system part is loaded or
// the catalog is forgotten.
const TCatalog& TMariaDbDatabase::Catalog() {
  LoadCatalog(false);
  return catalog_;
}

// The user part is loaded first so that its entries precede the system ones. The filter is still
// needed without system tables, as an earlier call may have loaded them.
std::vector<std::string> TMariaDbDatabase::TableNames(bool withSystemTables) {
  LoadCatalog(false);
  if (withSystemTables) LoadCatalog(true);
  std::vector<std::string> names;
  for (const auto& t : catalog_.Tables)
    if (withSystemTables || !t.System) names.push_back(t.Name);
  return names;
}

// Names must match the listed form exactly, letter case included. The system part is read only
// when a name is not found, such as "mysql.user" while "shop" is chosen; later misses cost no
// further queries.
std::vector<TFieldDef> TMariaDbDatabase::Fields(const std::string& table) {
  LoadCatalog(false);
  auto it = index_.find(table);
  if (it == index_.end()) {
    LoadCatalog(true);
    // Searched anew, because the load has added to index_ and the earlier result says nothing of
    // the new entries.
    it = index_.find(table);
  }
  if (it == index_.end())
    throw EDatabaseError("Cannot open table \"" + table + "\": it is not a table of \"" + name_ + "\".");
  // A copy, which stays valid when the catalog is forgotten.
  return catalog_.Tables[it->second].Fields;
}

}  // namespace tavix
