#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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
  // Runs one SQL statement (building a database from the model); raises EDatabaseError with
  // the server's message. Drivers that run no SQL refuse.
  virtual void ExecuteSql(const std::string& sql) {
    (void)sql;
    throw EDatabaseError("This database does not run SQL statements.");
  }
};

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
