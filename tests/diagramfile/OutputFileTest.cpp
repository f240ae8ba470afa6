/*
 * These tests write output files through WriteOutputFile and compare both the message it gives and
 * what is left on disk. Refused builds the message a case expects and Said extracts the one it
 * got, so a case compares two strings, with an empty one for success. Each fixture test works in a
 * temporary folder of its own and counts the folder's entries afterwards, which shows a forgotten
 * temporary file. FailingOutputFileSystem is passed in place of the real file system where one
 * step of the write has to fail.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "diagramfile/OutputFile.h"

namespace tavix::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, so the text is flushed and the file closed before Put returns.
void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// What a write to `path` is expected to say: nothing when it is written, else the file
// and the cause.
std::string Refused(const std::string& path, const std::string& cause) {
  return cause.empty() ? std::string() : "Cannot write \"" + path + "\": " + cause + ".";
}

// The result's text, checked to agree with its success.
std::string Said(const TResult& result) {
  EXPECT_EQ(result.Ok(), result.Message().empty());
  return result.Message();
}

// The real file system with the write of the new file or its rename made to fail.
class FailingOutputFileSystem : public IFileSystem {
 public:
  enum class Step { WriteTemp, Rename, SyncFolder } fail = Step::WriteTemp;
  std::string temp;

  std::string ReadFile(const std::string& path, std::string& content) override {
    return RealFileSystem().ReadFile(path, content);
  }
  TPathInfo Inspect(const std::string& path) override { return RealFileSystem().Inspect(path); }
  void RemoveLeftovers(const std::string& near) override { RealFileSystem().RemoveLeftovers(near); }
  std::string WriteTemp(const std::string& near, std::string_view content, std::string& tempPath) override {
    // Returns before tempPath is set, so `temp` stays empty and a test can tell that no temporary
    // file was made.
    if (fail == Step::WriteTemp) return "No space left on device";
    const std::string error = RealFileSystem().WriteTemp(near, content, tempPath);
    temp = tempPath;
    return error;
  }
  std::string Rename(const std::string& from, const std::string& to) override {
    return fail == Step::Rename ? "Read-only file system" : RealFileSystem().Rename(from, to);
  }
  std::string Remove(const std::string& path) override { return RealFileSystem().Remove(path); }
  std::string SyncFolder(const std::string& path) override {
    return fail == Step::SyncFolder ? "Input/output error" : RealFileSystem().SyncFolder(path);
  }
};

class OutputFileTest : public ::testing::Test {
 protected:
  OutputFileTest() {
    // mkdtemp writes the folder's name over the X's, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/tavix-output-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~OutputFileTest() override { fs::remove_all(dir_); }

  // Counts direct entries only: a subfolder or a link is one entry, whatever it holds or leads to.
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
};

TEST_F(OutputFileTest, NewAndReplacedFilesHoldExactlyTheContent) {
  const fs::path file = dir_ / "report.txt";
  EXPECT_EQ(Said(WriteOutputFile(file.string(), "first\r\n")), "");
  EXPECT_EQ(Slurp(file), "first\r\n");
  ::chmod(file.c_str(), 0640);
  EXPECT_EQ(Said(WriteOutputFile(file.string(), "second")), "");
  EXPECT_EQ(Slurp(file), "second");
  // The mode 0640 set on the first file must still be there after the second write, although the
  // content arrives in a new file that is renamed over the old one.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Said(WriteOutputFile(file.string(), "")), "");
  EXPECT_EQ(Slurp(file), "");
  EXPECT_EQ(FilesInFolder(), 1u);  // no temporary file is left
}

TEST_F(OutputFileTest, ALinkIsWrittenThroughAndStaysALink) {
  fs::create_directory(dir_ / "real");
  Put(dir_ / "real" / "schema.sql", "old");
  fs::create_symlink("real/schema.sql", dir_ / "link.sql");
  fs::create_symlink("link.sql", dir_ / "link2.sql");
  // Two links are followed, link2.sql to link.sql to real/schema.sql. Renaming onto the path as
  // given would put a plain file in place of link2.sql and leave the schema old.
  EXPECT_EQ(Said(WriteOutputFile((dir_ / "link2.sql").string(), "new")), "");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.sql"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link2.sql"));
  EXPECT_EQ(Slurp(dir_ / "real" / "schema.sql"), "new");
  // The folder "real" and the two links; a temporary file left beside the links would make it
  // four.
  EXPECT_EQ(FilesInFolder(), 3u);
}

// Each failing case leaves the old file whole and no temporary file behind.
TEST_F(OutputFileTest, AFailingStepKeepsTheOldFileAndSaysWhy) {
  using Step = FailingOutputFileSystem::Step;
  const struct {
    Step step;
    std::string cause;
    // True only for the folder sync, which comes after the rename: the result is an error, yet the
    // new content is already in place.
    bool replaced;
  } cases[] = {
      {Step::WriteTemp, "No space left on device", false},
      {Step::Rename, "Read-only file system", false},
      {Step::SyncFolder, "written, but the folder could not be synced: Input/output error", true},
  };
  const fs::path file = dir_ / "drawing.svg";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    // Written afresh for each case, so that no case depends on what the one before left in the
    // file.
    Put(file, "the old drawing");
    FailingOutputFileSystem files;
    files.fail = c.step;
    EXPECT_EQ(Said(WriteOutputFile(file.string(), "the new drawing", files)),
              Refused(file.string(), c.cause));
    EXPECT_EQ(Slurp(file), c.replaced ? "the new drawing" : "the old drawing");
    EXPECT_EQ(FilesInFolder(), 1u);
    if (!files.temp.empty()) {
      EXPECT_FALSE(fs::exists(files.temp));
    }
  }
}

TEST_F(OutputFileTest, WhatCannotBeReplacedIsRefusedOrWrittenStraight) {
  fs::create_directory(dir_ / "folder");
  fs::create_symlink(dir_ / "nowhere.txt", dir_ / "dangling.txt");
  fs::create_symlink("/dev/full", dir_ / "full.svg");
  fs::create_symlink("loop.txt", dir_ / "loop.txt");
  // A folder, a dangling link, a link loop and a missing folder are refused. The two devices are
  // written straight: /dev/full fails every write for lack of space, and /dev/null takes
  // everything, so its cause is empty and no message is expected.
  const struct {
    std::string path;
    std::string cause;
  } cases[] = {
      {(dir_ / "folder").string(), "Is a directory"},
      {(dir_ / "dangling.txt").string(),
       "it is a link to \"" + (dir_ / "nowhere.txt").string() + "\", which does not exist"},
      {(dir_ / "full.svg").string(), "No space left on device"},
      {(dir_ / "loop.txt").string(), "Too many levels of symbolic links"},
      {(dir_ / "no" / "folder.txt").string(), "No such file or directory"},
      {"", "No such file or directory"},
      {"/dev/null", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Said(WriteOutputFile(c.path, "content")), Refused(c.path, c.cause));
  }
  // Still a link, so the failed write to the device did not put a file in its place.
  EXPECT_TRUE(fs::is_symlink(dir_ / "full.svg"));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere.txt"));
  EXPECT_EQ(FilesInFolder(), 4u);
}

TEST_F(OutputFileTest, APipeIsWrittenToItsReaderAndOneWithoutReaderIsAnError) {
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opening a pipe for writing normally waits for a reader; here the call has to come back with an
  // error instead of hanging.
  EXPECT_EQ(Said(WriteOutputFile(pipe.string(), "lost")),
            Refused(pipe.string(), "no program reads from the pipe"));
  std::string received;
  std::thread reader([&] {
    std::ifstream in(pipe, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    received = s.str();
  });
  // The reader may not have opened its end yet: try until it has.
  std::string error;
  for (int i = 0; i < 500; ++i) {
    // 100000 bytes are more than the 65536 a Linux pipe holds by default, so the write has to
    // carry on while the reader empties the pipe.
    error = Said(WriteOutputFile(pipe.string(), std::string(100000, 'x')));
    if (error.empty()) break;
    usleep(2000);
  }
  EXPECT_EQ(error, "");
  if (!error.empty()) {
    // The reader may still be waiting in its open, and join would then never return. Opening and
    // closing the write end gives it an end of file.
    std::ofstream unblock(pipe);  // lets the reader finish
  }
  reader.join();
  EXPECT_EQ(received, std::string(100000, 'x'));
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// /dev/stdout and /proc/self/fd/N lead to an open pipe through a link that names no file.
TEST_F(OutputFileTest, AnOpenPipeReachedThroughTheProcessLinksIsWritten) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(Said(WriteOutputFile("/proc/self/fd/" + std::to_string(ends[1]), "through the pipe")), "");
  ::close(ends[1]);
  char buffer[64] = {};
  // "through the pipe" has 16 characters; the buffer starts zeroed, so the text is terminated for
  // the comparison below.
  EXPECT_EQ(::read(ends[0], buffer, sizeof buffer), 16);
  EXPECT_STREQ(buffer, "through the pipe");
  ::close(ends[0]);
}

TEST_F(OutputFileTest, AReadOnlyFileIsRefusedAndKept) {
  const fs::path file = dir_ / "locked.sql";
  Put(file, "kept");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  // A rename needs write permission on the folder, not on the file, so it would replace this file
  // without complaint. The refusal has to come from looking at the file's own mode.
  EXPECT_EQ(Said(WriteOutputFile(file.string(), "new")), Refused(file.string(), "the file is read-only"));
  EXPECT_EQ(Slurp(file), "kept");
  EXPECT_EQ(FilesInFolder(), 1u);
}

// A run killed between writing its temporary file and the rename leaves that file; the
// next output to the same name removes it. Names up to the system's limit work.
TEST_F(OutputFileTest, TemporaryFilesOfKilledRunsAreRemovedAndLongNamesWork) {
  // 254 characters, one below the usual limit of 255 for a name, so a temporary name made by
  // adding a longer suffix to the full name would not fit.
  const fs::path file = dir_ / (std::string(250, 'r') + ".txt");
  std::string leftover;
  // Calling WriteTemp without the rename leaves the folder as a killed run would.
  ASSERT_EQ(RealFileSystem().WriteTemp(file.string(), "half", leftover), "");
  ASSERT_TRUE(fs::exists(leftover));
  EXPECT_EQ(Said(WriteOutputFile(file.string(), "whole")), "");
  EXPECT_EQ(Slurp(file), "whole");
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST(OutputFileMessage, NamesTheFileAndTheCause) {
  EXPECT_EQ(CannotWriteMessage("out/x.sql", "No space left on device"),
            "Cannot write \"out/x.sql\": No space left on device.");
}

}  // namespace
}  // namespace tavix::test
