#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tavix {
class ILoginPrompt;
}

namespace tavix::cli {

// Exit statuses of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // not a diagram, corrupted, or a file not read or written
inline constexpr int kExitUsage = 2;

using TArguments = std::vector<std::string>;

// One command of the program: its name, the synopsis and one-line summary shown in the
// usage text, and the function that runs it with the arguments after the name. A command
// throws TUsageError (CliSupport.h) for a usage error.
struct TCommand {
  const char* name;
  const char* synopsis;
  const char* summary;
  int (*run)(const TArguments& args);
};

// File commands (FileCommands.cpp).
int Resave(const TArguments& args);
int Merge(const TArguments& args);
int Render(const TArguments& args);

// Arrange (ArrangeCommands.cpp).
int Arrange(const TArguments& args);

// Report commands (ReportCommands.cpp).
int Check(const TArguments& args);
int Report(const TArguments& args);
int Print(const TArguments& args);

// Database commands (DbCommands.cpp).
int Reverse(const TArguments& args);

// The login prompt on the controlling terminal that the database commands use.
std::unique_ptr<tavix::ILoginPrompt> TerminalLogin();

// Model comparison (DiffCommands.cpp).
int Diff(const TArguments& args);

// SQL script import (ImportCommands.cpp).
int Import(const TArguments& args);

// Build commands (BuildCommands.cpp).
int Ddl(const TArguments& args);
int Build(const TArguments& args);

}  // namespace tavix::cli
