/*
 * Starts the program: finds the command named by the first argument in a table, sets up Qt and the
 * message service, runs the command and turns the outcome into an exit status. Help, the version
 * and an unknown command are answered before QApplication is made, so they do not depend on Qt
 * starting. The same table drives the dispatch and the usage texts, so an entry added there is
 * both found and listed. Results pass through WriteStandardOutput and FinishStandardOutput, so a
 * failed write ends in status 1; usage errors are said on standard error and end in 2.
 */
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "cli/CliSupport.h"
#include "cli/Commands.h"

namespace tavix::cli {
namespace {

// Every command of the program, in the order the usage text lists them.
const TCommand kCommands[] = {
    {"resave", "resave IN.ERD OUT.ERD [--zoom-in N] [--zoom-out N]",
     "read IN as Open does and write it to OUT as Save As does", &Resave},
    {"merge", "merge BASE.ERD OTHER.ERD OUT.ERD [--zoom-in N] [--zoom-out N]",
     "open BASE, merge OTHER into it, write OUT", &Merge},
    {"render",
     "render IN.ERD OUT [--mode name|keys|attributes|schema] [--zoom-in N] [--zoom-out N] [--scale N]\n"
     "      [--crop]",
     "draw the diagram as the window shows it to OUT (.png, .svg or .pdf); --scale N (1 to 8) draws a\n"
     "      PNG at N times the resolution, --crop only the drawn objects with a margin of 16 pixels",
     &Render},
    {"arrange", "arrange IN.ERD OUT.ERD [--mode name|keys|attributes|schema]",
     "lay the diagram out as Arrange does, with the box sizes of the display mode, and write OUT", &Arrange},
    {"check", "check IN.ERD [--all] [--target NAME] [--format text|json|sarif]",
     "print the consistency check report on standard output; exit 1 when it finds anything. The\n"
     "      types a target knows are no findings; --target names those that target does not know.\n"
     "      --all adds entities without a key, names reserved, too long or equal once shortened for\n"
     "      the target (InterBase4 unless named), columns of one name and relations to a keyless parent",
     &Check},
    {"report",
     "report IN.ERD OUT.TXT [--table-name] [--entity-desc] [--no-primary-key] [--pk-column-name]\n"
     "      [--pk-nullability] [--pk-desc] [--no-attributes] [--attr-column-name] [--attr-nullability]\n"
     "      [--attr-desc] [--tabular]",
     "write the entity report to OUT, one switch per check box of the report dialog", &Report},
    {"print", "print IN.ERD OUT.PDF [--pages all|LIST] [--page-size A4|Letter]",
     "print the diagram's pages to a PDF as Print does; LIST names pages across,down from 1: 1,1;2,1",
     &Print},
    {"reverse", "reverse DATABASE OUT.ERD [--grid]",
     "build a diagram from the tables of DATABASE (a configured name, a folder, an SQLite file or\n"
     "      postgresql:// or mysql://user@host:port/dbname), arranged as Arrange does or with --grid\n"
     "      on the fixed grid, and write it to OUT",
     &Reverse},
    {"import", "import SCRIPT.SQL OUT.ERD --dialect sqlite|postgresql",
     "build a diagram from the tables a CREATE TABLE script makes, as reverse engineering would from\n"
     "      a database built by it, arranged, and write it to OUT; the statements it does not use are\n"
     "      counted by kind on standard error",
     &Import},
    {"ddl",
     "ddl IN.ERD --target NAME OUT.SQL [--no-create-table] [--drop-table] [--no-pk-index] [--no-fk-index]\n"
     "      [--no-create-domain] [--tables LIST]",
     "write the schema script of the model for an SQL target, one switch per check box of the build\n"
     "      dialog; LIST names entities separated by commas",
     &Ddl},
    {"diff",
     "diff OLD NEW [--target NAME] [--format sql|json|text] [--rename Old=New]...\n"
     "      [--rename Table.old=new]... [--allow-drop] [OUT]",
     "compare two models by table and column name, each a diagram file or a database (a configured\n"
     "      name, an SQLite file, an address) read by reverse engineering; sql (the default with a\n"
     "      target, which a database names) writes the script that brings a SQLite, PostgreSQL or\n"
     "      MySQL database of OLD to NEW, whose destructive steps are comments unless --allow-drop",
     &Diff},
    {"build", "build IN.ERD DATABASE [--target NAME] [--destination DIR] [switches and --tables of ddl]",
     "build the model's tables in DATABASE as the build dialog does: the script goes to DIR and runs\n"
     "      on an SQLite, PostgreSQL or MySQL database; Dbase and Paradox write table files into a folder",
     &Build},
};

// How every command reads its options, and what its exit status means.
const char* const kConventions =
    "Options take their value as --name VALUE or --name=VALUE; names of modes, page sizes and\n"
    "targets are read in any letter case; \"--\" ends the options.\n"
    "Messages go to standard error as lines beginning \"tavix-cli: \".\n"
    "Exit status: 0 success; 1 input not a diagram (nothing written), corrupted (what was\n"
    "read is written), a file not read or written, or a check that found something; 2 usage error.\n";

std::string Usage() {
  std::string text =
      "usage: tavix-cli COMMAND [OPTIONS] FILES...\n\nThe headless companion of Tavix. Commands:\n";
  // Puts the summary on a new line indented by six blanks. Further lines of a synopsis or summary
  // carry the same six blanks in the table itself, so an entry that runs over one line has to
  // include them.
  for (const TCommand& c : kCommands)
    text += "  tavix-cli " + std::string(c.synopsis) + "\n      " + c.summary + "\n";
  text +=
      "\nresave, merge and render also take --zoom-in N and --zoom-out N (the window's zoom\n"
      "commands applied N times after reading).\n";
  text += kConventions;
  text +=
      "\n  -h, --help     print this text; after a command, that command's usage\n"
      "  --version      print the program's version\n";
  return text;
}

std::string CommandUsage(const TCommand& c) {
  return "usage: tavix-cli " + std::string(c.synopsis) + "\n\n" + c.summary + "\n\n" + kConventions;
}

// Qt's own diagnostics are not messages of the program; only fatal ones are kept.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& text) {
  // Qt ends the program itself after a fatal message, so this is the last chance to show the
  // reason; the other kinds are dropped.
  if (type == QtFatalMsg) Say(text.toStdString());
}

// One line for the fault and one pointing at the usage: the whole text would bury it.
int UsageError(const std::string& text, const std::string& helpCommand) {
  Say(text);
  // The hint names the text that helps: after a fault in render it reads try "tavix-cli render
  // --help", and before a command is known just "tavix-cli --help".
  Say("try \"" + helpCommand + " --help\"");
  return kExitUsage;
}

// Runs before Parse, which knows neither form: it would take "-h" as an operand and refuse
// "--help" as an unknown option. Help therefore wins wherever it stands before "--", even in the
// place of an option's value, as in "--mode --help". A file called "-h" can still be given after
// "--".
bool AsksForHelp(const TArguments& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "-h" || a == "--help") return true;
  }
  return false;
}

}  // namespace
}  // namespace tavix::cli

int main(int argc, char* argv[]) {
  using namespace tavix::cli;
  if (argc < 2) return UsageError("no command given", "tavix-cli");
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    // The write comes first and its result becomes the status; the close is then checked as well,
    // without saying the same failure twice.
    return FinishStandardOutput(WriteStandardOutput(Usage()) ? kExitOk : kExitFailed);
  }
  if (first == "--version") {
    // The literals are joined by the compiler, so TAVIX_VERSION must be defined as a string
    // literal.
    return FinishStandardOutput(WriteStandardOutput("tavix-cli " TAVIX_VERSION "\n") ? kExitOk : kExitFailed);
  }
  const TCommand* command = nullptr;
  // Command names must match exactly, unlike the names of modes and targets: "Render" is unknown.
  // The pointer stays good because the table lasts for the whole run.
  for (const TCommand& c : kCommands)
    if (first == c.name) command = &c;
  if (command == nullptr) return UsageError("unknown command \"" + first + "\"", "tavix-cli");
  // argc is at least 2 here, so the range is valid; it is empty when the command stands alone, and
  // the command's own operand check then reports what is needed.
  const TArguments args(argv + 2, argv + argc);
  if (AsksForHelp(args)) {
    return FinishStandardOutput(WriteStandardOutput(CommandUsage(*command)) ? kExitOk : kExitFailed);
  }
  // Text is measured with the fonts the window uses; no display is needed for that.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Installed before QApplication is made, so that what Qt prints while starting is filtered too.
  qInstallMessageHandler(QuietQt);
  // Qt is shown the program name alone. Given the full count, it would look for options of its
  // own, such as -platform or -style, among the command's arguments. QApplication keeps a
  // reference to this variable, so it must live as long as `app`.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  // In place before the command runs, so that errors and questions raised by the code it calls go
  // to standard error and are answered without a user.
  tavix::TScopedMessageService messages(CliMessages());
  try {
    // The command has returned, and its surfaces are gone, before standard output is flushed and
    // closed.
    return FinishStandardOutput(command->run(args));
  } catch (const TUsageError& e) {
    // Commands throw for bad arguments instead of returning kExitUsage, so this is where their
    // usage errors become status 2, with the hint naming the command.
    return UsageError(e.what(), "tavix-cli " + first);
  } catch (const std::bad_alloc&) {
    // What the command had allocated is freed on the way here, so the message can be said.
    Say("There is not enough memory to finish this command.");
    return kExitFailed;
  }
}
