// The check: the consistency report, and with --all the rules a build needs, as text,
// JSON or SARIF; its exit status tells a build pipeline whether anything was found.
#include "cli/CliSupport.h"
#include "dbtools/CheckOutput.h"
#include "dbtools/SchemaCheck.h"

namespace tavix::cli {

int Check(const TArguments& args) {
  const TParsed parsed = Parse(args, {"--target", "--format"}, {"--all"});
  ExpectOperands(parsed, 1);
  const std::string asked = parsed.Option("--format").value_or("text");
  const auto format = OneOf(asked, {"text", "json", "sarif"});
  if (!format) throw TUsageError("unknown format \"" + asked + "\" (text, json or sarif)");
  TCheckOptions options;
  options.All = parsed.Switch("--all");
  if (const auto target = parsed.Option("--target")) {
    options.Target = TargetNamed(*target);
    options.TypesOfTarget = true;
  }
  const std::string& file = parsed.operands[0];
  TCliSurface surface;
  if (!ReadInto(*surface, file)) return kExitFailed;
  const std::vector<TCheckFinding> findings = CheckModel(*surface, options);
  std::string out;
  if (*format == "json")
    out = CheckJson(file, options, findings);
  else if (*format == "sarif")
    out = CheckSarif(file, TAVIX_VERSION, options, findings);
  else
    for (const std::string& line : CheckReportLines(*surface, options, findings)) out += line + "\n";
  if (!WriteStandardOutput(out)) return kExitFailed;
  return findings.empty() ? Outcome() : kExitFailed;
}

}  // namespace tavix::cli
