#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Cancellation.h"

namespace tavix {

// The field kinds a table reader reports; the numbers are part of the interface.
enum TFieldKind : std::uint8_t {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftBlob = 14,
  ftMemo = 15,
  ftGraphic = 16,
};

struct TFieldDef {
  std::string Name;
  TFieldKind Kind = ftUnknown;
  std::uint16_t Size = 0;  // declared length of String and VarBytes fields, else 0
  bool InKey = false;      // member of the table's key index

  // What SQL drivers know beyond kind and size; drivers that cannot tell keep the defaults.
  bool Nullable = true;  // the column accepts nulls (as declared; key columns may say either)
  int KeyPosition = 0;   // 1-based place in the primary key, 0 outside it (InKey gives the membership)
  // The type as the database writes it, with length, precision and scale: "numeric(10,2)",
  // "character varying(40)", "integer[]", "VARCHAR(40)". Empty: not known.
  std::string DeclaredType;
  // The domain or enum the column (or its array elements) is declared with, as TUserTypeDef::Name.
  std::string UserType;
};

// What a catalog entry is. Views, materialized views and foreign tables hold no data of
// their own; a partition holds part of the rows of a partitioned table.
enum class TTableKind : std::uint8_t { Table, Partitioned, Partition, View, MaterializedView, ForeignTable };

// A unique key: the columns of a unique constraint or unique index, in the key's order.
struct TUniqueKeyDef {
  std::string Name;
  std::vector<std::string> Columns;
};

// A foreign key: Columns[i] of the table refers to RefColumns[i] of RefTable.
struct TForeignKeyDef {
  std::string Name;      // the constraint's name; empty where the database gives none
  std::string RefTable;  // as TableNames lists it (or the database's name for an unlisted table)
  std::vector<std::string> Columns;
  std::vector<std::string> RefColumns;
};

struct TTableDef {
  std::string Name;  // as TableNames lists it
  TTableKind Kind = TTableKind::Table;
  bool System = false;
  std::string PartitionOf;  // a partition: the listed name of its partitioned table
  std::vector<TFieldDef> Fields;
  std::vector<TUniqueKeyDef> UniqueKeys;  // other than the primary key
  std::vector<TForeignKeyDef> ForeignKeys;
};

enum class TUserTypeKind : std::uint8_t { Domain, Enum };

// A type of the database's own: a domain over another type, or an enum.
struct TUserTypeDef {
  std::string Name;  // as columns name it: qualified outside the default schema, like tables
  TUserTypeKind Kind = TUserTypeKind::Domain;
  std::string BaseType;             // a domain: its base type as the database writes it
  std::string BaseUserType;         // a domain over a domain or an enum: that type's Name
  std::vector<std::string> Checks;  // a domain: each CHECK condition, without the word CHECK
  bool NotNull = false;             // a domain declared NOT NULL
  std::vector<std::string> Labels;  // an enum: its labels in their order
};

// Everything a driver reads about a database's schema, in a fixed number of statements.
struct TCatalog {
  std::vector<TTableDef> Tables;  // in the order of TableNames, then the entries it leaves out
  std::vector<TUserTypeDef> Types;
  // Extensions of the database, whose own objects Tables and Types leave out (PostgreSQL).
  std::vector<std::string> Extensions;

  const TTableDef* FindTable(const std::string& name) const;
  const TUserTypeDef* FindType(const std::string& name) const;
};

// Every failure of the access layer: the message says what failed and why.
class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const std::string& message) : std::runtime_error(message) {}
};

// How to reach one database. Never holds a password.
struct TDatabaseSpec {
  std::string Name;    // the name the user knows it by
  std::string Driver;  // "files", "sqlite", "postgresql" or "mysql"
  std::string Path;    // folder (files) or file (sqlite)
  std::string Host;
  std::string Port;
  std::string DbName;
  std::string User;
  // The address's other libpq settings (sslmode=disable, ...) in its order; never a secret.
  std::vector<std::pair<std::string, std::string>> Options;
  bool CreateIfMissing = false;  // the sample: made on first use
  // The longest time, in seconds, a statement waits while the server sends nothing (0: no
  // limit); a server that stops answering after the login would otherwise hold the work
  // for ever.
  int StatementSeconds = kDefaultStatementSeconds;
  static constexpr int kDefaultStatementSeconds = 60;
  // Not a setting: the flag of the run that opens the database, read while the driver
  // connects (null: none). The session sets it.
  const TCancelFlag* Cancel = nullptr;
};

// Asks the user for a login. `reason` is empty on the first request and holds the server's
// refusal on a retry. Returns false when the user cancels.
class ILoginPrompt {
 public:
  virtual ~ILoginPrompt() = default;
  virtual bool Ask(const std::string& database, const std::string& reason, std::string& user,
                   std::string& password) = 0;
};

// One open database.
class IDatabase {
 public:
  virtual ~IDatabase() = default;
  virtual bool IsSqlBased() const = 0;
  // Table names in the driver's order; file-based drivers give them with extensions.
  virtual std::vector<std::string> TableNames(bool withSystemTables) = 0;
  // The fields of one table in its own order; raises EDatabaseError for an unknown table.
  virtual std::vector<TFieldDef> Fields(const std::string& table) = 0;
  // Statements sent to read the catalog so far (drivers that do not count give 0).
  virtual int CatalogQueries() const { return 0; }
  // The driver's kind, as TDatabaseSpec::Driver names it ("files", "sqlite", "postgresql",
  // "mysql"): the type names of DeclaredType are that database's.
  virtual std::string Driver() const { return {}; }
  // The whole schema. The default lists TableNames(true) with their Fields, every entry a
  // table without unique or foreign keys; SQL drivers read it in bulk instead.
  virtual const TCatalog& Catalog();
  // Runs one SQL statement (building a database from the model); raises EDatabaseError with
  // the server's message. Drivers that run no SQL refuse.
  virtual void ExecuteSql(const std::string& sql) {
    (void)sql;
    throw EDatabaseError("This database does not run SQL statements.");
  }
  // Set while a run that the user can cancel uses the database (null: none). A driver that
  // waits for a server checks it while it waits and then raises EDatabaseError("Cancelled.").
  void SetCancelFlag(const TCancelFlag* cancel) { cancel_ = cancel; }
  const TCancelFlag* CancelFlag() const { return cancel_; }
  // True once the driver closed its connection because a statement was given up (no answer
  // in time, or cancelled): the session then opens the database anew.
  virtual bool Lost() const { return false; }

 private:
  TCatalog listed_;  // the default catalog, read once
  bool listed_read_ = false;
  const TCancelFlag* cancel_ = nullptr;
};

// Sets a database's cancel flag for a scope, and clears it at the end.
class TCancelScope {
 public:
  TCancelScope(IDatabase& db, const TCancelFlag* cancel) : db_(db) { db_.SetCancelFlag(cancel); }
  ~TCancelScope() { db_.SetCancelFlag(nullptr); }
  TCancelScope(const TCancelScope&) = delete;
  TCancelScope& operator=(const TCancelScope&) = delete;

 private:
  IDatabase& db_;
};

// The text of the error that cancelled work raises.
inline constexpr const char* kCancelledText = "Cancelled.";

// Opens databases by their dbEntry; the drivers live behind it.
class IDatabaseOpener {
 public:
  virtual ~IDatabaseOpener() = default;
  virtual std::unique_ptr<IDatabase> Open(const TDatabaseSpec& dbEntry, ILoginPrompt* login) = 0;
};

// Clamps a declared length to the 16-bit size field.
std::uint16_t ClampFieldSize(long long size);

// Text from outside (file headers, catalogs) made valid UTF-8: invalid bytes are read as Latin-1.
std::string ValidUtf8(const std::string& bytes);

}  // namespace tavix
