#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "cli/CliSupport.h"
#include "dbtools/DatabaseConfig.h"
#include "dbtools/DbSession.h"
#include "dbtools/ReverseEngineer.h"
#include "dbtools/drivers/StandardOpener.h"

namespace tavix::cli {

namespace {

using TFile = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// Reads one line from the terminal; without echo for a password. The line never passes
// through a std::string other than `out`.
bool ReadLine(std::FILE* tty, bool echo, std::string& out) {
  termios saved{};
  const int fd = fileno(tty);
  const bool isTerminal = tcgetattr(fd, &saved) == 0;
  if (!echo && isTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  out.clear();
  int c = 0;
  while ((c = std::fgetc(tty)) != EOF && c != '\n') out += static_cast<char>(c);
  if (!echo && isTerminal) {
    tcsetattr(fd, TCSAFLUSH, &saved);
    std::fputc('\n', tty);
  }
  return c != EOF || !out.empty();
}

// Asks on the controlling terminal; a run with no terminal cannot log in this way (the
// user's PostgreSQL password file still can).
class TTerminalLogin : public ILoginPrompt {
 public:
  bool Ask(const std::string& database, const std::string& reason, std::string& user,
           std::string& password) override {
    TFile tty(std::fopen("/dev/tty", "r+"), &std::fclose);
    if (!tty) {
      Say("no terminal to ask for the login of " + database + " on");
      return false;
    }
    if (!reason.empty()) std::fprintf(tty.get(), "tavix-cli: %s\n", reason.c_str());
    std::fprintf(tty.get(), "Login to %s\nUser name [%s]: ", database.c_str(), user.c_str());
    std::fflush(tty.get());
    std::string typed;
    if (!ReadLine(tty.get(), true, typed)) return false;
    if (!typed.empty()) user = typed;
    std::fprintf(tty.get(), "Password: ");
    std::fflush(tty.get());
    return ReadLine(tty.get(), false, password);
  }
};

}  // namespace

std::unique_ptr<ILoginPrompt> TerminalLogin() { return std::make_unique<TTerminalLogin>(); }

int Reverse(const TArguments& args) {
  // --grid: the fixed grid instead of the automatic layout.
  const TParsed parsed = Parse(args, {}, {"--grid"});
  const bool grid = parsed.Switch("--grid");
  ExpectOperands(parsed, 2);
  TStandardOpener opener;
  TTerminalLogin login;
  TDbSession session(LoadConfigSayingWarnings(), opener, &login);
  TDbTable table(session);
  TCliSurface surface;
  // A new diagram's page, as the window makes it: 8 by 10 inches at 96 dots per inch.
  surface->SetSize(8 * 96, 10 * 96);
  const TResultOf<TReverseSummary> run =
      ReverseEngineerDatabase(parsed.operands[0], session, table, *surface, {},
                              grid ? TReversePlacement::Grid : TReversePlacement::Arranged);
  if (run.Failed()) {
    // A script must not take a half-read database for the whole: nothing is written.
    Say(run.Message());
    return kExitFailed;
  }
  for (const auto& line : run.Value().Lines()) Say(line);
  if (!WriteTo(*surface, parsed.operands[1])) return kExitFailed;
  return Outcome();
}

}  // namespace tavix::cli
