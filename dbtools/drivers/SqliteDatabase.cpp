/*
 * Reads the structure of an SQLite database into a catalog in memory and answers table and field
 * lists from it. Catalog, TableNames and Fields all go through LoadCatalog, which runs three
 * statements in a fixed order: columns first, since they create the tables and their positions in
 * index_, then foreign keys and unique indexes, which are attached to tables already there.
 * SqliteField turns each declared type into a field kind from its text alone. The free functions
 * at the end write instead, over a connection separate from the object's own.
 */
#include "dbtools/drivers/SqliteDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/TextRules.h"

namespace tavix {

namespace {

bool Has(const std::string& upper, const char* word) { return upper.find(word) != std::string::npos; }

// The first "(n" of a declaration such as VARCHAR(30) or DECIMAL(10, 2), or -1.
long long DeclaredLength(const std::string& type) {
  const auto open = type.find('(');
  if (open == std::string::npos) return -1;
  char* end = nullptr;
  // strtoll stops at the first character that is no digit, so DECIMAL(10,2) gives 10; VARCHAR(MAX)
  // leaves end where it began and gives -1.
  const long long n = std::strtoll(type.c_str() + open + 1, &end, 10);
  return end == type.c_str() + open + 1 ? -1 : n;
}

// Called once INT is known to be in the type. The unsigned test comes first because UNSIGNED
// SMALLINT also contains SMALLINT.
TFieldKind IntegerKind(const std::string& t) {
  if (Has(t, "UNSIGNED") && (Has(t, "SMALLINT") || Has(t, "INT2"))) return ftWord;
  if (Has(t, "SMALLINT") || Has(t, "TINYINT") || Has(t, "INT2")) return ftSmallint;
  return ftInteger;
}

// Takes the types SqliteField's own tests let through. A longer word is tested before the one it
// contains (DATETIME before DATE, TIMESTAMP before TIME, VARBINARY before BINARY), or the shorter
// would win.
TFieldKind NumericKind(const std::string& t) {
  if (Has(t, "BOOL")) return ftBoolean;
  if (Has(t, "MONEY") || Has(t, "CURRENCY")) return ftCurrency;
  if (Has(t, "DEC") || Has(t, "NUMERIC")) return ftBCD;
  if (Has(t, "DATETIME") || Has(t, "TIMESTAMP")) return ftDateTime;
  if (Has(t, "DATE")) return ftDate;
  if (Has(t, "TIME")) return ftTime;
  if (Has(t, "WORD")) return ftWord;
  if (Has(t, "VARBINARY")) return ftVarBytes;
  if (Has(t, "BINARY")) return ftBytes;
  if (Has(t, "GRAPHIC") || Has(t, "IMAGE")) return ftGraphic;
  return ftUnknown;
}

// Owns one prepared statement and finalizes it on every way out, an exception from a row handler
// included. Two copies would finalize the same handle twice.
class TStatement {
 public:
  TStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
      throw EDatabaseError(std::string("Cannot read the database catalog: ") + sqlite3_errmsg(db));
  }
  ~TStatement() { sqlite3_finalize(stmt_); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Null comes back as an empty string, so a caller that must tell them apart asks
// sqlite3_column_type first. The bytes are counted after the text is fetched, because fetching may
// convert the value.
std::string Column(sqlite3_stmt* s, int i) {
  const auto* text = sqlite3_column_text(s, i);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(s, i)))
              : std::string();
}

}  // namespace

TFieldDef SqliteField(const std::string& name, const std::string& declaredType, bool inKey) {
  TFieldDef f;
  f.Name = name;
  f.InKey = inKey;
  const std::string t = UpperAscii(declaredType);
  const long long length = DeclaredLength(t);
  // The tests run in the order of SQLite's affinity rules, and a type that matches two goes to the
  // first: CHARINT is an integer, not text.
  if (Has(t, "INT")) {
    f.Kind = IntegerKind(t);
  } else if (Has(t, "CHAR") || Has(t, "CLOB") || Has(t, "TEXT")) {
    // VARCHAR(30) is a string; VARCHAR without a length, VARCHAR(0) and TEXT(30) are memos.
    f.Kind = length > 0 && !Has(t, "TEXT") && !Has(t, "CLOB") ? ftString : ftMemo;
  } else if (t.empty() || Has(t, "BLOB")) {
    f.Kind = ftBlob;
  } else if (Has(t, "REAL") || Has(t, "FLOA") || Has(t, "DOUB")) {
    f.Kind = ftFloat;
  } else {
    f.Kind = NumericKind(t);
  }
  if (f.Kind == ftString || f.Kind == ftVarBytes || f.Kind == ftBytes) f.Size = ClampFieldSize(length);
  return f;
}

TSqliteDatabase::TSqliteDatabase(const std::string& path) : path_(path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw EDatabaseError("Cannot open SQLite database \"" + path + "\": no such file.");
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed. It
    // is closed here because the destructor does not run when a constructor throws, and only after
    // the message is copied.
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw EDatabaseError("Cannot open SQLite database \"" + path + "\": " + why);
  }
}

TSqliteDatabase::TSqliteDatabase(sqlite3* connection, const std::string& name) : path_(name), db_(connection), inMemory_(true) {}

TSqliteDatabase::~TSqliteDatabase() { sqlite3_close(db_); }

namespace {

// Columns of every table and view. The names reach the pragma functions as values.
constexpr const char* kColumnsSql =
    "SELECT m.name, m.type, p.name, p.type, p.pk, p.\"notnull\" FROM sqlite_schema AS m "
    "LEFT JOIN pragma_table_info(m.name) AS p WHERE m.type IN ('table', 'view') "
    "ORDER BY m.type = 'view', m.name COLLATE NOCASE, m.name, p.cid";

// Foreign keys in declaration order; "to" is null where the parent's primary key is meant.
constexpr const char* kForeignKeysSql =
    "SELECT m.name, f.id, f.\"table\", f.\"from\", f.\"to\" FROM sqlite_schema AS m "
    "JOIN pragma_foreign_key_list(m.name) AS f WHERE m.type = 'table' ORDER BY m.name, f.id, f.seq";

// Unique indexes other than the primary key, without partial ones; a null column name is
// an expression.
constexpr const char* kUniqueSql =
    "SELECT m.name, l.name, i.name FROM sqlite_schema AS m "
    "JOIN pragma_index_list(m.name) AS l JOIN pragma_index_info(l.name) AS i "
    "WHERE m.type = 'table' AND l.\"unique\" AND l.origin <> 'pk' AND NOT l.partial "
    "ORDER BY m.name, l.seq, i.seqno";

// Runs one catalog statement and hands each row to `row`. The loop also ends on an error, so
// anything but SQLITE_DONE raises; otherwise a catalog cut short would pass for a whole one.
template <class Row>
void EachRow(sqlite3* db, const char* sql, const std::string& path, int& queries, Row row) {
  TStatement s(db, sql);
  ++queries;
  int rc = 0;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) row(s.get());
  if (rc != SQLITE_DONE)
    throw EDatabaseError("Cannot read the catalog of \"" + path + "\": " + sqlite3_errmsg(db));
}

// Compares without regard to case. The pointer leads into table.Fields and holds only until that
// vector changes; null when there is no such column.
const TFieldDef* FindColumn(const TTableDef& table, const std::string& name) {
  for (const auto& f : table.Fields)
    if (SameText(f.Name, name)) return &f;
  return nullptr;
}

}  // namespace

// index_ holds positions in catalog_.Tables, so the two are emptied together.
void TSqliteDatabase::ForgetCatalog() {
  loaded_ = false;
  catalog_ = {};
  index_.clear();
}

// loaded_ is set only at the very end: when a statement throws halfway, the next call drops the
// partial catalog and starts again. A full load adds three to queries_.
void TSqliteDatabase::LoadCatalog() {
  if (loaded_) return;
  ForgetCatalog();
  auto& tables = catalog_.Tables;
  EachRow(db_, kColumnsSql, path_, queries_, [&](sqlite3_stmt* s) {
    const std::string name = Column(s, 0);
    // tables.size() is the position the new table is about to get; later rows of the same table
    // find that entry and only add a field.
    auto [it, added] = index_.try_emplace(name, tables.size());
    if (added) {
      TTableDef t;
      t.Name = name;
      t.Kind = Column(s, 1) == "view" ? TTableKind::View : TTableKind::Table;
      t.System = UpperAscii(name).rfind("SQLITE_", 0) == 0;
      tables.push_back(std::move(t));
    }
    // The left join gives a table without readable columns one row of nulls, so it is still
    // listed, with no fields.
    if (sqlite3_column_type(s, 2) == SQLITE_NULL) return;
    const std::string declared = Column(s, 3);
    const int pk = sqlite3_column_int(s, 4);
    TTableDef& table = tables[it->second];
    // pk is the column's place in the primary key counted from 1, or 0 outside it. For PRIMARY KEY
    // (ORDERNO, LINENO) the two columns get 1 and 2.
    TFieldDef f = SqliteField(Column(s, 2), declared, pk > 0 && table.Kind == TTableKind::Table);
    f.DeclaredType = declared;
    f.KeyPosition = f.InKey ? pk : 0;
    f.Nullable = sqlite3_column_int(s, 5) == 0;
    table.Fields.push_back(std::move(f));
  });
  // Parent names as the child wrote them: found again without regard to case, as SQLite does.
  std::map<std::string, std::size_t> folded;
  for (std::size_t i = 0; i < tables.size(); ++i) folded.try_emplace(UpperAscii(tables[i].Name), i);
  std::string lastTable;
  int lastId = -1;
  EachRow(db_, kForeignKeysSql, path_, queries_, [&](sqlite3_stmt* s) {
    const std::string name = Column(s, 0);
    const auto it = index_.find(name);
    if (it == index_.end()) return;
    TTableDef& table = tables[it->second];
    const int id = sqlite3_column_int(s, 1);
    // Each row is one column of a key, and a new id starts a new key. Ids begin again at 0 in each
    // table, so the table name is compared too.
    if (name != lastTable || id != lastId) {
      TForeignKeyDef fk;
      fk.RefTable = Column(s, 2);
      if (const auto p = folded.find(UpperAscii(fk.RefTable)); p != folded.end())
        fk.RefTable = tables[p->second].Name;
      table.ForeignKeys.push_back(std::move(fk));
      lastTable = name;
      lastId = id;
    }
    TForeignKeyDef& fk = table.ForeignKeys.back();
    fk.Columns.push_back(Column(s, 3));
    // Empty for now where the parent's key is meant; filled in below.
    fk.RefColumns.push_back(sqlite3_column_type(s, 4) == SQLITE_NULL ? std::string() : Column(s, 4));
  });
  for (auto& table : tables)
    for (auto& fk : table.ForeignKeys) {
      const auto p = index_.find(fk.RefTable);
      const TTableDef* parent = p == index_.end() ? nullptr : &tables[p->second];
      if (parent == nullptr) continue;
      std::vector<std::string> key;
      for (const auto& f : parent->Fields)
        if (f.InKey) key.push_back(f.Name);
      // Fields stand in column order, which may differ from key order. With PRIMARY KEY (B, A) on
      // columns A, B the sort gives B, A, so that each child column is paired with the right
      // parent column.
      std::sort(key.begin(), key.end(), [&](const std::string& a, const std::string& b) {
        return FindColumn(*parent, a)->KeyPosition < FindColumn(*parent, b)->KeyPosition;
      });
      for (std::size_t i = 0; i < fk.RefColumns.size(); ++i) {
        // ORDERS.CUSTNO REFERENCES CUSTOMER names no column, so its empty entry becomes CUSTNO,
        // the first of CUSTOMER's key. An entry beyond the parent's key length stays empty.
        if (fk.RefColumns[i].empty() && i < key.size()) fk.RefColumns[i] = key[i];
        if (const TFieldDef* c = FindColumn(*parent, fk.RefColumns[i])) fk.RefColumns[i] = c->Name;
      }
      // The child's own columns also take the spelling of the table's definition, so later lookups
      // can compare them exactly.
      for (auto& c : fk.Columns)
        if (const TFieldDef* f = FindColumn(table, c)) c = f->Name;
    }
  std::set<std::pair<std::string, std::string>> expression;
  EachRow(db_, kUniqueSql, path_, queries_, [&](sqlite3_stmt* s) {
    const auto it = index_.find(Column(s, 0));
    if (it == index_.end()) return;
    TTableDef& table = tables[it->second];
    const std::string index = Column(s, 1);
    // Rows of one index follow each other, so comparing with the last key is enough to know when a
    // new one begins.
    if (table.UniqueKeys.empty() || table.UniqueKeys.back().Name != index)
      table.UniqueKeys.push_back({index, {}});
    // Only noted here, because further columns of the same index may follow; the whole key is
    // removed once all rows are read.
    if (sqlite3_column_type(s, 2) == SQLITE_NULL) expression.emplace(table.Name, index);
    table.UniqueKeys.back().Columns.push_back(Column(s, 2));
  });
  for (auto& table : tables)
    std::erase_if(table.UniqueKeys, [&](const TUniqueKeyDef& k) {
      return expression.count({table.Name, k.Name}) != 0;
    });
  loaded_ = true;
}

const TCatalog& TSqliteDatabase::Catalog() {
  LoadCatalog();
  return catalog_;
}

std::vector<std::string> TSqliteDatabase::TableNames(bool withSystemTables) {
  LoadCatalog();
  std::vector<std::string> names;
  for (const auto& t : catalog_.Tables)
    if (t.Kind == TTableKind::Table && (withSystemTables || !t.System)) names.push_back(t.Name);
  return names;
}

// The name must be spelled as TableNames gives it, since index_ tells upper from lower case. A
// view is refused like an unknown name, although Catalog lists it.
std::vector<TFieldDef> TSqliteDatabase::Fields(const std::string& table) {
  LoadCatalog();
  const auto it = index_.find(table);
  if (it == index_.end() || catalog_.Tables[it->second].Kind != TTableKind::Table)
    throw EDatabaseError("Cannot open table \"" + table + "\": it is not a table of \"" + path_ + "\".");
  return catalog_.Tables[it->second].Fields;
}

// sqlite3_exec stops at the first statement that fails. Those before it stay in effect unless the
// SQL opened a transaction, which closing the connection rolls back. An empty `why` means success,
// and the exception waits until the message and the connection are released.
void ExecuteSqlite(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string why;
  char* error = nullptr;
  if (rc != SQLITE_OK)
    why = db ? sqlite3_errmsg(db) : "out of memory";
  else if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
    why = error ? error : sqlite3_errmsg(db);
  sqlite3_free(error);
  sqlite3_close(db);
  if (!why.empty()) throw EDatabaseError("Cannot write SQLite database \"" + path + "\": " + why);
}

void CreateSampleDatabase(const std::string& path) {
  std::error_code ec;
  // An error is passed over here: a bare file name has an empty parent path, and a folder that
  // could not be made shows when the file in it is opened.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Written beside the target and renamed, so an interrupted first use leaves no half file.
  const std::string temp = path + ".new";
  // A file left by an interrupted run may already hold the tables, and CREATE TABLE would fail on
  // them.
  std::filesystem::remove(temp, ec);
  ExecuteSqlite(temp,
                "BEGIN;"
                "CREATE TABLE CUSTOMER (CUSTNO INTEGER PRIMARY KEY, NAME VARCHAR(30), STREET VARCHAR(30),"
                " CITY VARCHAR(20), PHONE VARCHAR(15), CREDIT MONEY, NOTES TEXT);"
                "CREATE TABLE PRODUCT (PRODNO INTEGER PRIMARY KEY, DESCRIPTION VARCHAR(40),"
                " PRICE DECIMAL(10,2), INSTOCK SMALLINT, DISCONTINUED BOOLEAN);"
                "CREATE TABLE ORDERS (ORDERNO INTEGER PRIMARY KEY, CUSTNO INTEGER NOT NULL"
                " REFERENCES CUSTOMER, SALEDATE DATE, SHIPPED DATETIME, TOTAL MONEY);"
                "CREATE TABLE ORDER_LINE (ORDERNO INTEGER NOT NULL REFERENCES ORDERS,"
                " LINENO SMALLINT NOT NULL, PRODNO INTEGER REFERENCES PRODUCT, QTY INTEGER,"
                " PRIMARY KEY (ORDERNO, LINENO));"
                "INSERT INTO CUSTOMER VALUES (1, 'Hill Farm Supplies', '12 Mill Lane', 'Ashford',"
                " '555-0100', 2500, NULL);"
                "INSERT INTO PRODUCT VALUES (10, 'Garden hose, 20 m', 24.50, 40, 0);"
                "INSERT INTO ORDERS VALUES (100, 1, '2024-04-12', NULL, 49.00);"
                "INSERT INTO ORDER_LINE VALUES (100, 1, 10, 2);"
                "COMMIT;");
  // rename sets ec afresh, so an error passed over above is not taken for its own.
  std::filesystem::rename(temp, path, ec);
  if (ec) throw EDatabaseError("Cannot create the sample database \"" + path + "\": " + ec.message());
}

}  // namespace tavix
