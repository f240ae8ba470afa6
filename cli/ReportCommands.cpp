// The report commands: the entity report and printing to PDF.
#include <cstdio>

#include "cli/CliSupport.h"
#include "platform/TextRules.h"
#include "reports/DiagramPrint.h"
#include "reports/EntityReport.h"

namespace tavix::cli {

namespace {

// One switch per check box of the report dialog; each turns its box's initial state over.
struct TReportSwitch {
  // Serves twice: Parse is told to accept this text, and Report looks it up again in what was
  // parsed.
  const char* name;
  // A pointer to member, so one loop can set whichever bool a row picks.
  bool TEntityReportOptions::*option;
  // Stored only when the switch is given; without it the option keeps its default from
  // TEntityReportOptions.
  bool value;
};

const TReportSwitch kReportSwitches[] = {
    {"--table-name", &TEntityReportOptions::TableName, true},
    {"--entity-desc", &TEntityReportOptions::EntityDesc, true},
    {"--no-primary-key", &TEntityReportOptions::PrimaryKey, false},
    {"--pk-column-name", &TEntityReportOptions::PKColName, true},
    {"--pk-nullability", &TEntityReportOptions::PKNull, true},
    {"--pk-desc", &TEntityReportOptions::PKDesc, true},
    {"--no-attributes", &TEntityReportOptions::Attributes, false},
    {"--attr-column-name", &TEntityReportOptions::AttrColName, true},
    {"--attr-nullability", &TEntityReportOptions::AttrNull, true},
    {"--attr-desc", &TEntityReportOptions::AttrDesc, true},
    {"--tabular", &TEntityReportOptions::Tabular, true},
};

}  // namespace

int Report(const TArguments& args) {
  std::vector<std::string> switches;
  for (const TReportSwitch& s : kReportSwitches) switches.push_back(s.name);
  const TParsed parsed = Parse(args, {}, switches);
  TEntityReportOptions options;
  // Each row is applied on its own, so the order of switches on the command line has no effect:
  // --no-attributes sets Attributes to false wherever it stands.
  for (const TReportSwitch& s : kReportSwitches)
    if (parsed.Switch(s.name)) options.*(s.option) = s.value;
  const std::vector<std::string>& operands = parsed.operands;
  // Checked before any file is touched, so a wrong count writes nothing.
  if (operands.size() != 2) throw TUsageError("report takes IN.ERD OUT.TXT");
  TCliSurface surface;
  // A failed read ends here, before WriteEntityReport can create or replace the output.
  if (!ReadInto(*surface, operands[0])) return kExitFailed;
  if (const TResult written = WriteEntityReport(operands[1], *surface, options); written.Failed()) {
    Say(written.Message());
    return kExitFailed;
  }
  return Outcome();
}

int Print(const TArguments& args) {
  const TParsed parsed = Parse(args, {"--pages", "--page-size"});
  ExpectOperands(parsed, 2);
  const std::string asked = parsed.Option("--page-size").value_or("A4");
  const auto pageSize = OneOf(asked, {"A4", "Letter"});
  if (!pageSize) throw TUsageError("unknown page size \"" + asked + "\" (A4 or Letter)");
  std::vector<TPage> pages;
  // No --pages and --pages all both leave the list empty, and that empty list is what
  // PrintDiagramToPdf gets for them.
  if (const auto list = parsed.Option("--pages"); list && !SameText(*list, "all")) {
    const auto parsedPages = ParsePageList(*list);
    if (!parsedPages) throw TUsageError("--pages takes all or across,down pairs from 1 such as 1,1;2,1");
    pages = *parsedPages;
  }
  // The page options are checked by now, so a bad one is reported without reading the diagram.
  TCliSurface surface;
  if (!ReadInto(*surface, parsed.operands[0])) return kExitFailed;
  if (const TResult printed = PrintDiagramToPdf(*surface, parsed.operands[1], *pageSize, pages);
      printed.Failed()) {
    Say(printed.Message());
    return kExitFailed;
  }
  return Outcome();
}

}  // namespace tavix::cli
