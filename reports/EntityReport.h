#pragma once

#include <string>
#include <vector>

#include "model/ErUnit.h"
#include "platform/Result.h"

namespace tavix {

class TDiagram;

// The choices of the entity report dialog. The Relations boxes are kept for the dialog
// but read by no writer.
struct TEntityReportOptions {
  bool TableName = false;
  bool EntityDesc = false;
  bool PrimaryKey = true;
  bool PKColName = false;
  bool PKNull = false;
  bool PKDesc = false;
  bool Attributes = true;
  bool AttrColName = false;
  bool AttrNull = false;
  bool AttrDesc = false;
  bool Relations = true;
  bool RelDesc = false;
  bool Tabular = false;  // false: "Labelled"
};

// One description block: the lines joined end to end and cut into pieces of
// 50 - indent characters (at least 10), continuation lines indented under the first text.
void WriteDescription(std::vector<std::string>& out, const std::string& indent, const TDescription& lines);

// The report as lines, in the labelled or the tabular layout.
std::vector<std::string> EntityReportLines(const TDiagram& diagram,
                                           const TEntityReportOptions& options);

// Writes the report to `fileName` (CR LF line ends) as WriteTextLines does.
TResult WriteEntityReport(const std::string& fileName, const TDiagram& diagram,
                          const TEntityReportOptions& options);

}  // namespace tavix
