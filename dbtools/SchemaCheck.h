#pragma once

#include <string>
#include <vector>

#include "dbtools/DdlDialect.h"
#include "reports/ModelCheck.h"

namespace tavix {

class TDiagram;

// What a finding is about; the identifiers are part of the check's JSON and SARIF output.
enum class TCheckRule {
  InvalidType,         // the consistency report's findings
  NoPrimaryKey,        // an entity without a key
  ReservedName,        // a table or column name the target reserves
  LongName,            // a table or column name longer than the target allows
  ShortenedNameClash,  // two names that become equal when the target shortens them
  DuplicateColumn,     // two columns of one table with the same column name
  ParentWithoutKey,    // a relation whose parent has no key
};

const char* RuleId(TCheckRule rule);
// One line on what the rule finds, for the SARIF rule descriptions.
const char* RuleDescription(TCheckRule rule);

struct TCheckFinding {
  TCheckRule Rule = TCheckRule::InvalidType;
  std::string Message;
  // Where it is: a domain, or an entity with an attribute or a column, or a relation.
  std::string Domain;
  std::string Entity;
  std::string Attribute;
  std::string Relation;
};

struct TCheckOptions {
  bool All = false;  // the rules beyond the consistency report
  TBuildTarget Target = TBuildTarget::InterBase4;
  // The types are checked against Target (a target was named) rather than against every
  // type the program writes.
  bool TypesOfTarget = false;
};

// What the consistency check knows of types: every type reverse engineering, import and
// the build write, or with TypesOfTarget those the target knows.
TTypeKnowledge TypeKnowledge(const TCheckOptions& options);

// The consistency report's findings, in its order, and with All the others after them:
// entity by entity, then the relations.
std::vector<TCheckFinding> CheckModel(const TDiagram& diagram, const TCheckOptions& options);

// The report as the window shows it; with All, a section of the other findings follows
// "Checking Entities": "Checking Tables for TARGET".
std::vector<std::string> CheckReportLines(const TDiagram& diagram, const TCheckOptions& options,
                                          const std::vector<TCheckFinding>& findings);

}  // namespace tavix
