/*
 * Builds the entity report as a vector of lines that each helper appends to, so the order of the
 * calls is the order of the output. EntityReportLines puts one section per entity between a title
 * and a closing line, and the section chooses the labelled layout or the tabular one, which must
 * see all its rows before it can size a column. Nothing reaches the disk until WriteEntityReport
 * hands the finished lines to WriteTextLines.
 */
#include "reports/EntityReport.h"

#include <algorithm>

#include "reports/ReportText.h"
#include "model/Diagram.h"

namespace tavix {

void WriteDescription(std::vector<std::string>& out, const std::string& indent, const TDescription& lines) {
  const std::size_t indentLength = CharCount(indent);
  // The lengths are unsigned, so the test adds before anything is subtracted: 50 - indentLength
  // would wrap round for an indent over 50. An indent of 4 gives 46, one of 45 gives 10.
  const std::size_t width = indentLength + 10 > 50 ? 10 : 50 - indentLength;
  std::string head = indent + "Description: ";
  std::string pending;
  std::size_t pendingLength = 0;
  for (const std::string& line : lines) {
    std::string_view s = line;
    // pendingLength never exceeds width, so the subtraction cannot wrap. The test is strict: a
    // piece that is exactly full waits in pending until more text comes, and no empty piece
    // follows it. At width 46, a single line of 100 characters gives pieces of 46, 46 and 8.
    while (CharCount(s) > width - pendingLength) {
      const std::size_t take = BytesOfChars(s, width - pendingLength);
      pending.append(s.substr(0, take));
      s.remove_prefix(take);
      out.push_back(head + pending);
      head = indent + std::string(13, ' ');
      pending.clear();
      pendingLength = 0;
    }
    pending.append(s);
    pendingLength += CharCount(s);
  }
  // Runs even with nothing pending, so an empty description still gets its heading line.
  out.push_back(head + pending);
}

namespace {

void WriteLabelledAttributes(std::vector<std::string>& out, const TAttributeList& list, bool isKey,
                             bool colName, bool nullability, bool desc) {
  for (const auto& entry : list) {
    const TAttribute& a = *entry.Object;
    out.push_back((isKey ? "  Primary Key: " : "  Attribute: ") + a.Name());
    if (colName) out.push_back("    Column Name: " + a.ColumnName());
    // A key column takes no nulls, whatever the attribute's own flag says, unless it was
    // read so from a database.
    if (nullability)
      out.push_back(std::string("    Nullability: ") +
                    (TakesNulls(a, isKey) ? "nulls allowed" : "nulls not allowed"));
    if (desc) WriteDescription(out, "    ", a.Description);
  }
}

std::string JoinDescription(const TDescription& lines) {
  std::string text;
  for (const std::string& line : lines) {
    // Skipped so that an empty line does not put a second space between its neighbours.
    if (line.empty()) continue;
    if (!text.empty()) text += ' ';
    text += line;
  }
  return text;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A column-aligned table of one attribute list with the chosen columns; nothing for an
// empty list.
void WriteTable(std::vector<std::string>& out, const TAttributeList& list, bool isKey, bool colName,
                bool nullability, bool desc) {
  if (list.Empty()) return;
  std::vector<std::vector<std::string>> rows;
  rows.push_back({isKey ? "Primary Key" : "Attribute"});
  if (colName) rows[0].push_back("Column Name");
  if (nullability) rows[0].push_back("Nullability");
  if (desc) rows[0].push_back("Description");
  for (const auto& entry : list) {
    const TAttribute& a = *entry.Object;
    std::vector<std::string> row = {a.Name()};
    if (colName) row.push_back(a.ColumnName());
    if (nullability) row.push_back(TakesNulls(a, isKey) ? "nulls allowed" : "nulls not allowed");
    if (desc) row.push_back(JoinDescription(a.Description));
    rows.push_back(std::move(row));
  }
  // Each row was filled under the same flags, in the same order, as the heading row, so rows[0]
  // has the column count for all of them.
  std::vector<std::size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], CharCount(row[c]));
  auto format = [&](const std::vector<std::string>& row) {
    std::string line = "  ";
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // The width is the maximum over all rows, heading included, so the subtraction cannot wrap.
      // "Id" under "Attribute" gets 9 - 2 + 2 = 9 spaces.
      if (c + 1 < row.size()) line += std::string(widths[c] - CharCount(row[c]) + 2, ' ');
    }
    // An empty last cell would otherwise leave the padding before it at the line's end.
    return TrimRight(line);
  };
  out.push_back(format(rows[0]));
  std::vector<std::string> rule;
  for (std::size_t w : widths) rule.push_back(std::string(w, '-'));
  out.push_back(format(rule));
  for (std::size_t r = 1; r < rows.size(); ++r) out.push_back(format(rows[r]));
}

void WriteEntitySection(std::vector<std::string>& out, const TEntity& e, const TEntityReportOptions& o) {
  out.push_back("");
  out.push_back("Entity Name: " + e.EntityName());
  out.push_back(std::string(56, '='));
  if (o.TableName) out.push_back("  Table Name:  " + e.TableName());
  if (o.EntityDesc) WriteDescription(out, "  ", e.Description);
  if (!o.Tabular) {
    if (o.PrimaryKey) WriteLabelledAttributes(out, e.PrimaryKey(), true, o.PKColName, o.PKNull, o.PKDesc);
    if (o.Attributes)
      WriteLabelledAttributes(out, e.Attributes(), false, o.AttrColName, o.AttrNull, o.AttrDesc);
    return;
  }
  // WriteTable skips an empty list by itself, but the blank line above the table is written here,
  // so emptiness is tested first.
  const bool keys = o.PrimaryKey && !e.PrimaryKey().Empty();
  const bool attributes = o.Attributes && !e.Attributes().Empty();
  if (keys) {
    out.push_back("");
    WriteTable(out, e.PrimaryKey(), true, o.PKColName, o.PKNull, o.PKDesc);
  }
  if (attributes) {
    out.push_back("");
    WriteTable(out, e.Attributes(), false, o.AttrColName, o.AttrNull, o.AttrDesc);
  }
}

}  // namespace

std::vector<std::string> EntityReportLines(const TDiagram& diagram,
                                           const TEntityReportOptions& options) {
  std::vector<std::string> out = {"Entity Report"};
  for (const auto& entry : diagram.Entities) WriteEntitySection(out, *entry.Object, options);
  out.push_back("");
  out.push_back("End of Entity Report");
  return out;
}

TResult WriteEntityReport(const std::string& fileName, const TDiagram& diagram,
                          const TEntityReportOptions& options) {
  return WriteTextLines(fileName, EntityReportLines(diagram, options));
}

}  // namespace tavix
