#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/Commands.h"
#include "dbtools/DatabaseConfig.h"
#include "dbtools/DdlDialect.h"
#include "platform/MessageService.h"
#include "surface/DrawingSurface.h"

namespace tavix {
class TQtMeasureCanvas;
}

namespace tavix::cli {

// A usage error: main prints the text and the usage and exits 2.
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Prints "tavix-cli: TEXT" on standard error, one line per message, line breaks inside a
// text shown as blanks. Questions are answered No: nothing is asked of a script.
// Also keeps, for the exit status, whether a diagram file read during the run was
// corrupted (ReadInto sets it).
class TCliMessageService : public IMessageService {
 public:
  void Error(const std::string& text) override;
  void Information(const std::string& text) override;
  TMessageAnswer Question(const std::string& text) override;

  bool corrupted = false;
};

// The service in use for the run, installed by main.
TCliMessageService& CliMessages();

// Prints one "tavix-cli: " line on standard error.
void Say(const std::string& text);

// Writes `text` to standard output and flushes it; false, said on stderr ("Cannot write to
// standard output: No space left on device."), when any of it could not be written.
bool WriteStandardOutput(const std::string& text);

// Flushes and closes standard output at the end of the run, so that what a command left in
// the buffer and the close itself are checked too: `status` when they succeeded, else
// kExitFailed (said on stderr once, if no earlier write had said it).
int FinishStandardOutput(int status);

// A surface as the window holds one: measured with the window's fonts.
class TCliSurface {
 public:
  TCliSurface();
  ~TCliSurface();
  TCliSurface(const TCliSurface&) = delete;
  TCliSurface& operator=(const TCliSurface&) = delete;
  TDrawingSurface& operator*() { return surface_; }
  TDrawingSurface* operator->() { return &surface_; }

 private:
  std::unique_ptr<TQtMeasureCanvas> measure_;
  TDrawingSurface surface_;
};

// The operands, options and switches of a command, in order. An option takes a value,
// given as "--name value" or "--name=value"; a switch takes none. "--" ends the options:
// what follows it is an operand even when it begins with "--". Unknown options, missing
// values and a value given to a switch are usage errors.
struct TParsed {
  std::vector<std::string> operands;
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> switches;
  std::optional<std::string> Option(const std::string& name) const;
  bool Switch(const std::string& name) const;
};
TParsed Parse(const TArguments& args, const std::vector<std::string>& optionNames,
              const std::vector<std::string>& switchNames = {});
void ExpectOperands(const TParsed& parsed, std::size_t count);

// A value named in any letter case: the entry of `names` it matches (ASCII letters folded),
// or nothing.
std::optional<std::string> OneOf(const std::string& value, const std::vector<std::string>& names);

// --mode name|keys|attributes|schema in any letter case: the window's display modes;
// attributes without it.
TEntityDisplayMode DisplayMode(const TParsed& parsed);

// A build target named in any letter case: "postgresql" is PostgreSQL. A usage error
// listing the targets when there is none of that name.
TBuildTarget TargetNamed(const std::string& name);

// --zoom-in N and --zoom-out N: the window's zoom commands, N times each.
void ApplyZoom(TDrawingSurface& surface, const TParsed& parsed);
inline const std::vector<std::string> kZoomOptions = {"--zoom-in", "--zoom-out"};

// What a command does with a file the reader calls corrupted: resave and merge save what
// could be read (as the reader's message asks); every other command makes nothing of it.
enum class TCorruptedInput { Refuse, SaveWhatWasRead };

// Reads a file into the surface as Open (into an empty surface) or Merge does. False when
// nothing usable was read (not a diagram, or the file could not be read) and, unless the
// command saves what was read, when the file is corrupted. A corrupted file that is kept
// returns true and CliMessages() remembers it. A failure is said on stderr.
bool ReadInto(TDrawingSurface& surface, const std::string& path,
              TCorruptedInput corrupted = TCorruptedInput::Refuse);

// Writes as Save As does; false (said on stderr) on failure.
bool WriteTo(TDrawingSurface& surface, const std::string& path);

// kExitFailed when a file read during the run was corrupted, else kExitOk.
int Outcome();

// The configured databases, with every line of databases.ini that was ignored said on stderr.
TDatabaseConfig LoadConfigSayingWarnings();

}  // namespace tavix::cli
