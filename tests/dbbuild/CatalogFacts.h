#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tavix::test {

// A database's schema as facts of text, read from its own catalog with the client library
// (not through the program's drivers), so that two databases compare fact by fact:
//   table T | view V | partitioned table T | partition P of T
//   column T.c #n | column T.c type t | column T.c null | column T.c not null
//   primary key T (a, b) | foreign key T (a, b) references P (x, y) | unique T (a, b)
//     (a unique key over the primary key's columns, as the build's key index, is no fact)
//   domain D type t check (...) | enum E ('a', 'b') | check T.c clause (MariaDB)
// Types are the server's own spelling (format_type on PostgreSQL, COLUMN_TYPE on MariaDB,
// the declared type in capitals on SQLite).
using TFacts = std::set<std::string>;

// One database to read, by its kind.
class TCatalogSource {
 public:
  virtual ~TCatalogSource() = default;
  // Rows of text (NULL as empty) of one query; fails the test on an error.
  virtual std::vector<std::vector<std::string>> Rows(const std::string& sql) = 0;
  // Runs statements, several at once; fails the test with the server's message.
  virtual void Execute(const std::string& sql) = 0;
  virtual TFacts Facts() = 0;
};

std::unique_ptr<TCatalogSource> SqliteCatalog(const std::string& path);
std::unique_ptr<TCatalogSource> PostgresCatalog(const std::string& port, const std::string& db);
std::unique_ptr<TCatalogSource> MariaDbCatalog(const std::string& port, const std::string& db);

// A difference the round trip may make: the fact as it differs ("- fact": in the source
// only, "+ fact": in the copy only) and a part of the summary line that names it.
struct TAllowedDifference {
  std::string Difference;
  std::string NamedBy;
};

// The differences between `source` and `copy`, each "- fact" or "+ fact", in order.
std::vector<std::string> Differences(const TFacts& source, const TFacts& copy);

// Fails the test for every difference not allowed, for every allowed difference that does
// not occur, and for every allowed one whose reason no line of `summary` names.
void ExpectSameSchema(const TFacts& source, const TFacts& copy, const std::vector<std::string>& summary,
                      const std::vector<TAllowedDifference>& allowed);

// The text of a file of the test data.
std::string TestData(const std::string& name);

}  // namespace tavix::test
