// Files only the user may read, in a folder only the user may change (the recovery copies),
// and the stamp that tells one version of a file from the next.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "SaveFixture.h"
#include "diagramfile/FileSystem.h"

namespace tavix::test {
namespace {

class PrivateFileTest : public ::testing::Test {
 protected:
  PrivateFileTest() {
    char name[] = "/tmp/tavix-private-XXXXXX";
    EXPECT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  ~PrivateFileTest() override { fs::remove_all(dir_); }
  static mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
  }

  fs::path dir_;
};

// Only a folder of the user's own, that no one else may write to, holds private files.
TEST_F(PrivateFileTest, AFolderIsMadeOrCheckedAndMadePrivate) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* cause;  // empty: accepted
    bool needsRoot = false;
  } cases[] = {
      {"missing", [](const fs::path&) {}, ""},
      {"the user's own, readable by others",
       [](const fs::path& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); }, ""},
      {"writable by others",
       [](const fs::path& p) {
         ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(p.c_str(), 0777), 0);
       },
       "other users may write to it"},
      {"writable by its group",
       [](const fs::path& p) {
         ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(p.c_str(), 0770), 0);
       },
       "other users may write to it"},
      {"a link to a private folder",
       [this](const fs::path& p) {
         ASSERT_EQ(::mkdir((dir_ / "real").c_str(), 0700), 0);
         fs::create_directory_symlink(dir_ / "real", p);
       },
       "it is a link"},
      {"a file", [](const fs::path& p) { Put(p, "x"); }, "it is not a folder"},
      {"another user's",
       [](const fs::path& p) {
         ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
         ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
       },
       "it belongs to another user", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) {
      std::printf("[ SKIPPED  ] %s: only root can give a folder to another user\n", c.name);
      continue;
    }
    const fs::path folder = dir_ / ("f" + std::to_string(n++));
    c.make(folder);
    if (HasFatalFailure()) return;
    const mode_t before = fs::exists(folder) ? ModeOf(folder) : 0;
    EXPECT_EQ(MakePrivateFolder(folder), c.cause);
    if (std::string(c.cause).empty()) {
      EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
    } else if (before != 0) {
      EXPECT_EQ(ModeOf(folder), before) << "a refused folder is left as it was";
    }
  }
}

// A link where the file goes is replaced, not written through; the file is the user's alone.
TEST_F(PrivateFileTest, AFileIsWrittenPrivateAndNeverThroughALink) {
  const fs::path victim = dir_ / "important.txt";
  Put(victim, "keep me");
  ::chmod(victim.c_str(), 0644);
  const fs::path copy = dir_ / "1-1-0.ERD";
  fs::create_symlink(victim, copy);
  ASSERT_EQ(WritePrivateFile(copy, "copy"), "");
  EXPECT_EQ(Slurp(victim), "keep me");
  EXPECT_TRUE(S_ISREG(ModeOf(copy)));
  EXPECT_EQ(ModeOf(copy) & 07777, 0600u);
  EXPECT_EQ(Slurp(copy), "copy");
  // Written again over itself, and nothing is left beside it.
  ASSERT_EQ(WritePrivateFile(copy, "again"), "");
  EXPECT_EQ(Slurp(copy), "again");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
  EXPECT_NE(WritePrivateFile(dir_ / "missing" / "x.ERD", "x"), "");
}

// A save through a new file renamed into place is a new stamp even within the same moment;
// an untouched file keeps its stamp; a missing one has none.
TEST_F(PrivateFileTest, TheStampTellsVersionsApart) {
  const fs::path file = dir_ / "shop.ERD";
  EXPECT_FALSE(FileStampOf(file).exists);
  Put(file, "first");
  const TFileStamp first = FileStampOf(file);
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(FileStampOf(file), first);
  ASSERT_EQ(WritePrivateFile(file, "first"), "");
  EXPECT_NE(FileStampOf(file), first) << "same content, same size, another file";
  const TFileStamp second = FileStampOf(file);
  { std::ofstream(file, std::ios::binary | std::ios::app) << "!"; }
  EXPECT_NE(FileStampOf(file), second) << "written in place";
}

}  // namespace
}  // namespace tavix::test
