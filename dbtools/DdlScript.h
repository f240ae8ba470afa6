#pragma once

#include <string>
#include <vector>

#include "dbtools/DdlDialect.h"

namespace tavix {

class TDomain;
class TDiagram;

// The check boxes of the build dialog's Options page.
struct TBuildOptions {
  bool CreateTable = true;
  bool DropTable = false;
  bool PrimaryKeyIndex = true;
  bool ForeignKeyIndex = true;
  bool CreateDomain = true;  // takes effect only where the target has domains
};

struct TDdlScript {
  TBuildTarget Target = TBuildTarget::InterBase4;
  std::vector<std::string> Statements;  // without terminators, ready to execute one by one
  // Names changed, parts left out and types that could not be mapped, for the progress text.
  std::vector<std::string> Notes;

  // The script file: every statement with the dialect's terminator.
  std::string Text() const;
};

// The name of an index or constraint the build makes up (unquoted): within the target's
// limit, a name too long keeps its start and ends in a hash of the whole, so two shortened
// names stay apart (and the server makes up none of its own that is too long).
std::string MadeUpName(TBuildTarget target, const std::string& name);

// The names the build gives tables or columns on a target: `names` are a model's table
// names in the order of its Entities list (`tables`), or the column names of one table; the
// result holds each as built, in the same order. A name within the target's limit stays as
// it is; one too long is shortened as MadeUpName does, hashed again while the shortened name
// is taken by another of the list.
std::vector<std::string> BuiltNames(TBuildTarget target, const std::vector<std::string>& names, bool tables);

// What the database build writes for one type of a model, for scripts that change a
// database built from it: the type of a column of `modelType` (a domain's name where the
// target has domains), and the statements that create a domain (none where the target has
// no domains).
std::string BuiltColumnType(const TDiagram& diagram, TBuildTarget target, const std::string& modelType);
std::vector<std::string> BuiltDomain(const TDiagram& diagram, TBuildTarget target, const TDomain& domain);

// The schema of the selected entities for an SQL target (Dbase and Paradox give an empty
// script with a note: they are built as table files).
TDdlScript GenerateScript(const TDiagram& diagram, TBuildTarget target, const TBuildOptions& options,
                          const std::vector<std::string>& selection);

}  // namespace tavix
