/*
 * Gives the commands their common steps: splitting arguments, naming modes and targets, reading
 * and writing diagram files, and reporting. Parse sorts the arguments into a TParsed; the lookups
 * and converters work from that and throw TUsageError for a value they cannot use. Two pieces of
 * state last for the whole run: the corrupted flag in the shared message service, which ReadInto
 * sets and Outcome turns into the exit status, and the flag that a failed write to standard output
 * has been said. Messages end in Say, on standard error, so they do not mix with a result on
 * standard output.
 */
#include "cli/CliSupport.h"

#include <QApplication>
#include <QFont>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "diagramfile/ErFile.h"
#include "platform/TextRules.h"
#include "platform/qt/QtCanvas.h"

namespace tavix::cli {

namespace {

// Trailing breaks are removed before the inner ones are replaced, so a text that ends in a line
// break gets no trailing blank: "a\nb\n" becomes "a b".
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

TFont WindowFont() {
  const QFont f = QApplication::font();
  TFont font;
  font.Name = f.family().toStdString();
  // QFont gives a point size of -1 when the font was set in pixels; 8 stands in for it then.
  font.Size = f.pointSize() > 0 ? f.pointSize() : 8;
  return font;
}

// A count of repetitions: a whole number from 0 up.
int Repetitions(const std::string& option, const std::string& text) {
  // At most nine digits, so the largest count is 999999999, which fits an int, and std::stoi below
  // cannot throw for its range.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw TUsageError(option + " needs a whole number, not \"" + text + "\"");
  return std::stoi(text);
}

// Set once a failed write to standard output has been said, so the close says it no more.
bool stdoutFailureSaid = false;

// Returns false whether or not it prints, so that a caller can pass the result straight on as its
// own failure.
bool SayStandardOutputFailed(int error) {
  if (!stdoutFailureSaid)
    Say(std::string("Cannot write to standard output: ") + (error != 0 ? std::strerror(error) : "write error") + ".");
  stdoutFailureSaid = true;
  return false;
}

}  // namespace

bool WriteStandardOutput(const std::string& text) {
  // Cleared so that an error left by some earlier call is not named as the cause; if it is still 0
  // after a failure, the message says "write error".
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0 ||
      std::ferror(stdout))
    return SayStandardOutputFailed(errno);
  return true;
}

// Must be the last use of standard output, which is closed here even when the flush failed. A
// failure replaces whatever status the command had.
int FinishStandardOutput(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
  // Kept at once, because the close below may set errno again and hide why the flush failed.
  const int flushError = errno;
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  if (flushed && closed) return status;
  // Names the step that failed first: the flush when it did, otherwise the close.
  SayStandardOutputFailed(flushed ? errno : flushError);
  return kExitFailed;
}

void Say(const std::string& text) { std::fprintf(stderr, "tavix-cli: %s\n", OneLine(text).c_str()); }

TDatabaseConfig LoadConfigSayingWarnings() {
  TDatabaseConfig config = LoadDatabaseConfig();
  for (const auto& warning : config.Warnings) Say(warning);
  return config;
}

void TCliMessageService::Error(const std::string& text) { Say(text); }

void TCliMessageService::Information(const std::string& text) { Say(text); }

TMessageAnswer TCliMessageService::Question(const std::string& text) {
  Say(text);
  return TMessageAnswer::No;
}

// One object, made at the first call and kept to the end of the run, so the corrupted flag set
// during a read is the one Outcome looks at.
TCliMessageService& CliMessages() {
  static TCliMessageService service;
  return service;
}

// The surface gets a plain pointer to the canvas. It stays good because measure_ is declared
// before surface_: members are destroyed in reverse order, so the canvas outlives the surface.
TCliSurface::TCliSurface() : measure_(std::make_unique<TQtMeasureCanvas>()) {
  surface_.SetMeasureCanvas(measure_.get());
  surface_.CanvasFont = WindowFont();
}

// Defined here, where the canvas header is included: the class header only declares
// TQtMeasureCanvas, and unique_ptr needs the full type to delete it.
TCliSurface::~TCliSurface() = default;

// The last value wins: "--mode name --mode keys" gives "keys". Code that must honour each
// repetition goes through `options` itself, as ApplyZoom does.
std::optional<std::string> TParsed::Option(const std::string& name) const {
  std::optional<std::string> value;
  for (const auto& [n, v] : options)
    if (n == name) value = v;
  return value;
}

bool TParsed::Switch(const std::string& name) const {
  return std::find(switches.begin(), switches.end(), name) != switches.end();
}

TParsed Parse(const TArguments& args, const std::vector<std::string>& optionNames,
              const std::vector<std::string>& switchNames) {
  const auto named = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  TParsed parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
      continue;
    }
    // Only two dashes make an option, so "-" or "-x" is an operand.
    if (optionsEnded || !a.starts_with("--")) {
      parsed.operands.push_back(a);
      continue;
    }
    const std::size_t equals = a.find('=');
    // Without "=" the position is npos, and substr then returns the whole argument.
    const std::string name = a.substr(0, equals);
    if (named(switchNames, name)) {
      if (equals != std::string::npos) throw TUsageError(name + " takes no value");
      parsed.switches.push_back(name);
    } else if (named(optionNames, name)) {
      // The split is at the first "=", so "--rename=Old=New" gives the value "Old=New", and
      // "--name=" gives an empty one. Without "=" the next argument is the value whatever it looks
      // like, even if it begins with "--", and ++i keeps the loop from reading it again.
      if (equals != std::string::npos)
        parsed.options.emplace_back(name, a.substr(equals + 1));
      else if (i + 1 < args.size())
        parsed.options.emplace_back(name, args[++i]);
      else
        throw TUsageError(name + " needs a value");
    } else {
      throw TUsageError("unknown option " + name);
    }
  }
  return parsed;
}

// Returns the spelling in `names`, not the one typed, so callers can compare the result with ==.
std::optional<std::string> OneOf(const std::string& value, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (SameText(value, name)) return name;
  return std::nullopt;
}

void ExpectOperands(const TParsed& parsed, std::size_t count) {
  if (parsed.operands.size() != count)
    throw TUsageError("expected " + std::to_string(count) + " file names, got " +
                      std::to_string(parsed.operands.size()));
}

TEntityDisplayMode DisplayMode(const TParsed& parsed) {
  const auto asked = parsed.Option("--mode");
  if (!asked) return emAttributes;
  const auto known = OneOf(*asked, {"name", "keys", "attributes", "schema"});
  if (!known) throw TUsageError("unknown mode \"" + *asked + "\" (name, keys, attributes or schema)");
  if (*known == "name") return emName;
  if (*known == "keys") return emPrimaryKey;
  if (*known == "schema") return emSchema;
  return emAttributes;
}

TBuildTarget TargetNamed(const std::string& name) {
  std::string names;
  for (const auto& t : BuildTargets()) {
    if (SameText(name, t.Name)) return t.Target;
    names += std::string(names.empty() ? "" : ", ") + t.Name;
  }
  throw TUsageError("unknown target \"" + name + "\"; the targets are " + names);
}

// Steps run in the order given: "--zoom-out 1 --zoom-in 2" makes one 4:5 step and then two 5:4
// steps. A bad count throws here, which in the commands that call this is after reading but before
// the output is written.
void ApplyZoom(TDrawingSurface& surface, const TParsed& parsed) {
  for (const auto& [name, value] : parsed.options) {
    if (name != "--zoom-in" && name != "--zoom-out") continue;
    const bool in = name == "--zoom-in";
    for (int i = 0, n = Repetitions(name, value); i < n; ++i) {
      const double before = surface.Zoom;
      surface.ZoomBy(in ? 5 : 4, in ? 4 : 5);
      if (surface.Zoom == before) break;  // at the limit: further steps change nothing
    }
  }
}

bool ReadInto(TDrawingSurface& surface, const std::string& path, TCorruptedInput corrupted) {
  const TReadResult result = ReadDiagramFile(surface, path);
  if (result.Failed()) Say(result.Message());
  switch (result.Value()) {
    case TReadOutcome::CannotOpen:
    case TReadOutcome::NotADiagram:
      return false;
    case TReadOutcome::Corrupted:
      // Set whether the file is kept or refused. A kept one lets the command go on and write its
      // output, yet Outcome still reports kExitFailed.
      CliMessages().corrupted = true;
      if (corrupted == TCorruptedInput::SaveWhatWasRead) return true;
      Say("nothing was made of \"" + path + "\"; tavix-cli resave saves what could be read of it");
      return false;
    case TReadOutcome::Read:
      return true;
  }
  return false;
}

bool WriteTo(TDrawingSurface& surface, const std::string& path) {
  const TResult result = SaveDiagramFile(surface, path, false);
  if (!result.Ok()) Say(result.Message());
  return result.Ok();
}

int Outcome() { return CliMessages().corrupted ? kExitFailed : kExitOk; }

}  // namespace tavix::cli
