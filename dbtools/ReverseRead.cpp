/*
 * Copies a database's table list, fields and catalog into memory, then lets the ordinary reverse
 * engineering run on that copy as if it were a live database. ReadForReverse fills a TReadDatabase
 * through the caller's session and wraps it in a TReverseRead, whose own session reaches the copy
 * through a one-time opener. ReverseEngineerRead then opens a table on that session and hands over
 * to ReverseEngineerDatabase. In both steps an EDatabaseError comes back as a failed result, not
 * as an exception.
 */
#include "dbtools/ReverseRead.h"

#include <unordered_map>
#include <utility>

namespace tavix {

namespace {

// A database as it was read: its tables without the system ones, their fields and the
// catalog of an SQL database, all in memory.
class TReadDatabase : public IDatabase {
 public:
  bool IsSqlBased() const override { return Sql; }
  // The flag is ignored: the list was already filtered when ReadForReverse asked for it.
  std::vector<std::string> TableNames(bool) override { return Names; }
  std::vector<TFieldDef> Fields(const std::string& table) override {
    const auto it = FieldsOf.find(table);
    // Views and the like are in Names but have no entry here, so opening one raises;
    // ReverseEngineer passes over them by the same HoldsNoRows test.
    if (it == FieldsOf.end()) throw EDatabaseError("Cannot open table \"" + table + "\": it was not read.");
    return it->second;
  }
  std::string Driver() const override { return DriverName; }
  const TCatalog& Catalog() override { return Sql ? SqlCatalog : IDatabase::Catalog(); }

  bool Sql = false;
  std::string DriverName;
  std::vector<std::string> Names;
  std::unordered_map<std::string, std::vector<TFieldDef>> FieldsOf;
  TCatalog SqlCatalog;
};

}  // namespace

// Hands out the database that was read, once.
class TReadOpener : public IDatabaseOpener {
 public:
  explicit TReadOpener(std::unique_ptr<IDatabase> db) : db_(std::move(db)) {}
  std::unique_ptr<IDatabase> Open(const TDatabaseSpec& dbEntry, ILoginPrompt*) override {
    if (!db_) throw EDatabaseError("Database \"" + dbEntry.Name + "\" is already open.");
    // The move leaves db_ null, which is how a second Open is recognised.
    return std::move(db_);
  }

 private:
  std::unique_ptr<IDatabase> db_;
};

TReverseRead::TReverseRead(std::string database, std::string driver, std::unique_ptr<IDatabase> data)
    : database_(std::move(database)), opener_(std::make_unique<TReadOpener>(std::move(data))) {
  TDatabaseConfig config;
  TDatabaseSpec dbEntry;
  dbEntry.Name = database_;
  dbEntry.Driver = std::move(driver);  // what the comparison builds its target from
  config.Databases.push_back(dbEntry);
  // The session works with a reference to the opener, so opener_ is declared before session_ and
  // outlives it on destruction.
  session_ = std::make_unique<TDbSession>(std::move(config), *opener_);
}

// Defined here because the header only forward-declares TReadOpener, and the unique_ptr needs the
// complete type to delete it.
TReverseRead::~TReverseRead() = default;

TResultOf<std::unique_ptr<TReverseRead>> ReadForReverse(const std::string& database, TDbSession& session,
                                                        const TReverseProgress& progress,
                                                        const TCancelFlag* cancel) {
  using TRead = TResultOf<std::unique_ptr<TReverseRead>>;
  try {
    const TSessionCancelScope connecting(session, cancel);
    IDatabase& db = session.Database(database);
    const TCancelScope scope(db, cancel);
    auto read = std::make_unique<TReadDatabase>();
    read->Names = session.ListTableNames(database, "*.*", true, false);
    RefuseMoreTablesThanADiagramHolds(database, read->Names.size());
    read->Sql = session.IsSqlBased(database);
    if (read->Sql) {
      read->DriverName = db.Driver();
      read->SqlCatalog = db.Catalog();
    }
    std::unordered_map<std::string, TTableKind> kinds;
    // Without SQL the catalog is empty, so no kind is found below and every table is read.
    for (const auto& t : read->SqlCatalog.Tables) kinds.emplace(t.Name, t.Kind);
    const std::size_t total = read->Names.size();
    for (std::size_t i = 0; i < total; ++i) {
      if (IsCancelled(cancel)) throw EDatabaseError(kCancelledText);
      const std::string& name = read->Names[i];
      if (progress) progress(i, total, name);
      // Reverse engineering passes over what holds no rows without reading it.
      const auto kind = kinds.find(name);
      if (kind != kinds.end() && HoldsNoRows(kind->second)) continue;
      read->FieldsOf[name] = db.Fields(name);
    }
    // Catches a cancel that came during the last table, after the loop's own check.
    if (IsCancelled(cancel)) throw EDatabaseError(kCancelledText);
    if (progress) progress(total, total, {});
    const TResultOf<TDatabaseSpec> entry = session.EntryOf(database);
    // The configured driver name goes first; the one the database reports stands in when the
    // session has no entry.
    const std::string driver = entry.Ok() ? entry.Value().Driver : db.Driver();
    return TRead::Success(std::make_unique<TReverseRead>(database, driver, std::move(read)));
  } catch (const EDatabaseError& e) {
    return TRead::Failure(nullptr, e.what());
  }
}

TResultOf<TReverseSummary> ReverseEngineerRead(TReverseRead& read, TDrawingSurface& surface,
                                               TReversePlacement placement) {
  TDbTable table(read.Session());
  return ReverseEngineerDatabase(read.Database(), read.Session(), table, surface, {}, placement);
}

}  // namespace tavix
