#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace tavix::test {
namespace {

namespace fs = std::filesystem;

// One call the preloaded shim saw: fsync or fdatasync of `path`, or a rename of `path` to `to`.
struct TCall {
  std::string kind;
  std::string path;
  std::string to;
};

std::vector<TCall> ReadCalls(const std::string& log) {
  std::vector<TCall> calls;
  std::stringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::stringstream fields(line);
    TCall call;
    std::getline(fields, call.kind, '\t');
    std::getline(fields, call.path, '\t');
    std::getline(fields, call.to, '\t');
    calls.push_back(call);
  }
  return calls;
}

// The index of the first sync of `path` in calls[from, to), or -1.
int SyncOf(const std::vector<TCall>& calls, const std::string& path, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < calls.size(); ++i)
    if ((calls[i].kind == "fsync" || calls[i].kind == "fdatasync") && calls[i].path == path)
      return static_cast<int>(i);
  return -1;
}

struct TSyncCase {
  const char* name;
  const char* out;  // where resave writes, relative to the run's folder
  bool outExists;   // the file is there before, to be replaced
};

void PrintTo(const TSyncCase& c, std::ostream* os) { *os << c.name; }

class SyncOrderTest : public CliRunner, public ::testing::WithParamInterface<TSyncCase> {};

// A save is durable only when the new content reaches the disk before its name takes the
// file's place, and the rename itself reaches it afterwards: the temporary file is synced
// before the rename, its folder after.
TEST_P(SyncOrderTest, ResaveSyncsTheFileBeforeTheRenameAndTheFolderAfter) {
  const TSyncCase& c = GetParam();
  Diagram("in.ERD", [](TDrawingSurface& s) { Add(s, "Customer"); });
  fs::create_directories(At("sub"));
  if (c.outExists) Put(c.out, "old\r\n");
  const fs::path log = At(".sync.log");
  // A program built with AddressSanitizer wants its runtime first among the libraries; the
  // shim only passes the calls on, so that order does not matter here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions =
      std::string(asan != nullptr && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
  const Run run = Cli(std::string("resave in.ERD ") + c.out,
                      "ASAN_OPTIONS='" + asanOptions + "' LD_PRELOAD='" TAVIX_SYNC_SHIM "' TAVIX_SYNC_LOG='" +
                          log.string() + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<TCall> calls = ReadCalls(Slurp(log));

  const fs::path target = fs::canonical(At(c.out));
  const std::string folder = target.parent_path().string();
  std::size_t into = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].kind == "rename" && fs::path(calls[i].to).lexically_normal() == target) into = i;
  ASSERT_LT(into, calls.size()) << "no rename onto " << target;
  const fs::path temp = fs::path(calls[into].path).lexically_normal();
  EXPECT_EQ(temp.parent_path().string(), folder) << "the temporary file is not beside the file";

  EXPECT_GE(SyncOf(calls, temp.string(), 0, into), 0) << "the temporary file is not synced before the rename";
  EXPECT_GE(SyncOf(calls, folder, into + 1, calls.size()), 0) << "the folder is not synced after the rename";
}

INSTANTIATE_TEST_SUITE_P(Targets, SyncOrderTest,
                         ::testing::Values(TSyncCase{"ExistingFile", "out.ERD", true},
                                           TSyncCase{"NewFileInSubfolder", "sub/new.ERD", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix::test
