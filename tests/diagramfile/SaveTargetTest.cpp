// What a save does with the thing its name stands for: devices, pipes, links, read-only
// files, long names, and the files a killed save leaves behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "SaveFixture.h"

namespace tavix::test {
namespace {

std::string Refused(const fs::path& path, const std::string& cause) {
  return "Cannot save \"" + path.string() + "\": " + cause + ".";
}

// Reading a pipe must not wait for a writer. Should it wait all the same, the test opens
// the other end so that it ends, and fails.
TReadResult ReadWithoutWaiting(TDrawingSurface& surface, const fs::path& path) {
  auto read = std::async(std::launch::async, [&] { return ReadDiagramFile(surface, path.string()); });
  if (read.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
    ADD_FAILURE() << "reading " << path << " waits";
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  return read.get();
}

TEST_F(SafeSaveTest, WhatIsNotARegularFileIsNeitherReplacedNorReadFrom) {
  const fs::path fifo = dir_ / "pipe.ERD";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path toDevice = dir_ / "null.ERD";
  fs::create_symlink("/dev/null", toDevice);
  const fs::path folder = dir_ / "folder.ERD";
  fs::create_directory(folder);
  std::vector<std::pair<fs::path, std::string>> cases = {
      {fifo, "not a regular file"}, {toDevice, "not a regular file"}, {folder, "it is a folder"}};
  const fs::path device = dir_ / "device.ERD";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    cases.emplace_back(device, "not a regular file");
  for (const auto& [path, cause] : cases) {
    const auto type = fs::symlink_status(path).type();
    EXPECT_EQ(SaveAt(path).Message(), Refused(path, cause)) << path;
    EXPECT_EQ(fs::symlink_status(path).type(), type) << path;
    auto s = FreshSurface();
    const TReadResult read = ReadWithoutWaiting(*s, path);
    EXPECT_EQ(read.Value(), TReadOutcome::CannotOpen) << path;
    EXPECT_EQ(read.Message(), "Cannot open \"" + path.string() +
                                  "\": " + (cause == "it is a folder" ? "Is a directory" : cause) + ".");
  }
  EXPECT_EQ(FilesInFolder(), cases.size());
}

TEST_F(SafeSaveTest, ALinkIsWrittenThroughWithTheBackupBesideTheFileItLeadsTo) {
  fs::create_directory(dir_ / "real");
  const fs::path real = dir_ / "real" / "model.ERD";
  Put(real, "previous");
  Put(dir_ / "real" / "model.BAK", "older");
  const fs::path link = dir_ / "link.ERD";
  fs::create_symlink("real/model.ERD", link);
  const TResult result = SaveAt(link);
  ASSERT_TRUE(result.Ok()) << result.Message();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "real/model.ERD");
  EXPECT_EQ(Slurp(real), Write());
  EXPECT_EQ(Slurp(dir_ / "real" / "model.BAK"), "previous");
  EXPECT_FALSE(fs::exists(dir_ / "link.BAK"));
  EXPECT_EQ(FilesInFolder(), 2u);  // the folder and the link

  auto s = FreshSurface();
  EXPECT_EQ(ReadDiagramFile(*s, link.string()).Value(), TReadOutcome::Read);
}

TEST_F(SafeSaveTest, ADanglingLinkIsNamedAndLeftAlone) {
  const fs::path link = dir_ / "link.ERD";
  fs::create_symlink("gone/model.ERD", link);
  const std::string cause = "it is a link to \"gone/model.ERD\", which does not exist";
  EXPECT_EQ(SaveAt(link).Message(), Refused(link, cause));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
  auto s = FreshSurface();
  EXPECT_EQ(ReadDiagramFile(*s, link.string()).Message(),
            "Cannot open \"" + link.string() + "\": " + cause + ".");
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(SafeSaveTest, AReadOnlyFileIsRefusedNotReplaced) {
  for (const bool backup : {true, false}) {
    Put(file_, "previous");
    fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(Save(RealFileSystem(), backup).Message(), Refused(file_, "the file is read-only"));
    EXPECT_EQ(Slurp(file_), "previous");
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(fs::exists(backup_));
    EXPECT_EQ(FilesInFolder(), 1u);
    fs::permissions(file_, fs::perms::owner_write, fs::perm_options::add);
    fs::remove(file_);
  }
}

// The temporary names keep within the 255 bytes of a file name, and so does the backup's
// name of a file without an extension.
TEST_F(SafeSaveTest, NamesUpToTheLongestAFileMayHaveSave) {
  for (std::size_t length = 248; length <= kMaxFileNameBytes; ++length) {
    for (const std::string extension : {".ERD", ""}) {
      const std::string name = std::string(length - extension.size(), 'n') + extension;
      const fs::path path = dir_ / name;
      for (int save = 0; save < 2; ++save) {
        const TResult result = SaveAt(path);
        ASSERT_TRUE(result.Ok()) << length << extension << ": " << result.Message();
      }
      EXPECT_EQ(Slurp(path), Write());
      const fs::path backup = BackupFileName(path.string());
      EXPECT_LE(backup.filename().string().size(), kMaxFileNameBytes);
      EXPECT_EQ(Slurp(backup), Write()) << length << extension;
      EXPECT_EQ(FilesInFolder(), 2u) << length << extension;
      fs::remove(path);
      fs::remove(backup);
    }
  }
  EXPECT_EQ(BackupFileName("/a/" + std::string(255, 'n')), "/a/" + std::string(251, 'n') + ".BAK");
}

// Killed at any step, a save leaves the file either as it was or new; the backup is never
// a version behind the file; the next save removes what the killed one left.
TEST_F(SafeSaveTest, AKillAtAnyStepLeavesFileAndBackupInStepAndTheNextSaveTidiesUp) {
  Put(dir_ / "other.ERD", "other");
  FailingFileSystem others;
  others.killAt = 4;  // after its temporary file: a leftover of another file, to be kept
  EXPECT_THROW(SaveAt(dir_ / "other.ERD", others), TKilled);
  const std::size_t ofOthers = FilesInFolder();
  ASSERT_EQ(ofOthers, 2u);

  const std::string next = Write();
  bool finished = false;
  for (int kill = 1; !finished; ++kill) {
    ASSERT_LT(kill, 20);
    Put(file_, "previous");
    Put(backup_, "older");
    FailingFileSystem files;
    files.killAt = kill;
    try {
      finished = Save(files).Ok();
    } catch (const TKilled&) {
    }
    const std::string file = Slurp(file_);
    const std::string backup = Slurp(backup_);
    EXPECT_TRUE(file == "previous" || file == next) << "killed at change " << kill;
    EXPECT_EQ(backup, file == next ? "previous" : backup) << "killed at change " << kill;
    EXPECT_TRUE(backup == "older" || backup == "previous") << "killed at change " << kill;

    ASSERT_TRUE(Save(RealFileSystem()).Ok());
    EXPECT_EQ(Slurp(file_), next);
    EXPECT_EQ(Slurp(backup_), file);
    EXPECT_EQ(FilesInFolder(), ofOthers + 2) << "killed at change " << kill;
  }
}

}  // namespace
}  // namespace tavix::test
