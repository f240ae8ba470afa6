#include "dbtools/drivers/SqliteDatabase.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "platform/TextRules.h"

namespace tavix {

namespace {

bool Has(const std::string& upper, const char* word) { return upper.find(word) != std::string::npos; }

// The first "(n" of a declaration such as VARCHAR(30) or DECIMAL(10, 2), or -1.
long long DeclaredLength(const std::string& type) {
  const auto open = type.find('(');
  if (open == std::string::npos) return -1;
  char* end = nullptr;
  const long long n = std::strtoll(type.c_str() + open + 1, &end, 10);
  return end == type.c_str() + open + 1 ? -1 : n;
}

TFieldKind IntegerKind(const std::string& t) {
  if (Has(t, "UNSIGNED") && (Has(t, "SMALLINT") || Has(t, "INT2"))) return ftWord;
  if (Has(t, "SMALLINT") || Has(t, "TINYINT") || Has(t, "INT2")) return ftSmallint;
  return ftInteger;
}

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
  if (Has(t, "INT")) {
    f.Kind = IntegerKind(t);
  } else if (Has(t, "CHAR") || Has(t, "CLOB") || Has(t, "TEXT")) {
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
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw EDatabaseError("Cannot open SQLite database \"" + path + "\": " + why);
  }
}

TSqliteDatabase::~TSqliteDatabase() { sqlite3_close(db_); }

void TSqliteDatabase::LoadCatalog() {
  if (loaded_) return;
  // One statement for the whole catalog; the table names reach pragma_table_info as values.
  TStatement s(db_,
               "SELECT m.name, p.name, p.type, p.pk FROM sqlite_schema AS m "
               "LEFT JOIN pragma_table_info(m.name) AS p WHERE m.type = 'table' "
               "ORDER BY m.name COLLATE NOCASE, m.name, p.cid");
  ++queries_;
  int rc = 0;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    const std::string table = Column(s.get(), 0);
    auto [it, added] = fields_.try_emplace(table);
    if (added) names_.push_back(table);
    if (sqlite3_column_type(s.get(), 1) == SQLITE_NULL) continue;
    it->second.push_back(
        SqliteField(Column(s.get(), 1), Column(s.get(), 2), sqlite3_column_int(s.get(), 3) > 0));
  }
  if (rc != SQLITE_DONE)
    throw EDatabaseError("Cannot read the catalog of \"" + path_ + "\": " + sqlite3_errmsg(db_));
  loaded_ = true;
}

std::vector<std::string> TSqliteDatabase::TableNames(bool withSystemTables) {
  LoadCatalog();
  std::vector<std::string> names;
  for (const auto& n : names_)
    if (withSystemTables || UpperAscii(n).rfind("SQLITE_", 0) != 0) names.push_back(n);
  return names;
}

std::vector<TFieldDef> TSqliteDatabase::Fields(const std::string& table) {
  LoadCatalog();
  const auto it = fields_.find(table);
  if (it == fields_.end())
    throw EDatabaseError("Cannot open table \"" + table + "\": it is not a table of \"" + path_ + "\".");
  return it->second;
}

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
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Written beside the target and renamed, so an interrupted first use leaves no half file.
  const std::string temp = path + ".new";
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
  std::filesystem::rename(temp, path, ec);
  if (ec) throw EDatabaseError("Cannot create the sample database \"" + path + "\": " + ec.message());
}

}  // namespace tavix
