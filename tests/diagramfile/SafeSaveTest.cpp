#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileFixture.h"

namespace tavix::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

enum class Step { None, WriteTemp, WriteBackupCopy, RenameIntoPlace, RenameBackup, RenameBack, SyncFolder };

// The real file system with one step made to fail.
class FailingFileSystem : public IFileSystem {
 public:
  Step fail = Step::None;
  std::string cause = "No space left on device";
  int writes = 0;
  int renames = 0;

  std::string ReadFile(const std::string& path, std::string& content) override {
    return RealFileSystem().ReadFile(path, content);
  }
  bool Exists(const std::string& path) override { return RealFileSystem().Exists(path); }
  std::string WriteTemp(const std::string& near, std::string_view content, std::string& tempPath) override {
    ++writes;
    if ((writes == 1 && fail == Step::WriteTemp) || (writes == 2 && fail == Step::WriteBackupCopy))
      return cause;
    return RealFileSystem().WriteTemp(near, content, tempPath);
  }
  std::string Rename(const std::string& from, const std::string& to) override {
    ++renames;
    if ((renames == 1 && fail == Step::RenameIntoPlace) ||
        (renames == 2 && (fail == Step::RenameBackup || fail == Step::RenameBack)) ||
        (renames == 3 && fail == Step::RenameBack))
      return cause;
    return RealFileSystem().Rename(from, to);
  }
  std::string Remove(const std::string& path) override { return RealFileSystem().Remove(path); }
  std::string SyncFolder(const std::string& path) override {
    return fail == Step::SyncFolder ? cause : RealFileSystem().SyncFolder(path);
  }
};

class SafeSaveTest : public FileFixture {
 protected:
  SafeSaveTest() {
    char pattern[] = "/tmp/tavix-save-XXXXXX";
    dir_ = mkdtemp(pattern);
    file_ = dir_ / "model.ERD";
    backup_ = dir_ / "model.BAK";
    Entity("Customer", 16, 24);
  }
  ~SafeSaveTest() override { fs::remove_all(dir_); }

  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  TSaveResult Save(IFileSystem& files, bool backup = true) {
    return SaveDiagramFile(surface, file_.string(), backup, files, [] { return kSaveTime; });
  }

  fs::path dir_, file_, backup_;
};

TEST(BackupName, ReplacesTheExtensionOrAppends) {
  EXPECT_EQ(BackupFileName("/a/model.ERD"), "/a/model.BAK");
  EXPECT_EQ(BackupFileName("/a/model.v2.erd"), "/a/model.v2.BAK");
  EXPECT_EQ(BackupFileName("/a.dir/model"), "/a.dir/model.BAK");
  EXPECT_EQ(BackupFileName("C:\\x.y\\model"), "C:\\x.y\\model.BAK");
  EXPECT_EQ(BackupFileName("model"), "model.BAK");
}

TEST_F(SafeSaveTest, SaveTurnsTheOldFileIntoTheBackupReplacingAnOlderOne) {
  Put(file_, "previous");
  Put(backup_, "older");
  const TSaveResult result = Save(RealFileSystem());
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(Slurp(file_), Write());
  EXPECT_EQ(Slurp(backup_), "previous");
  EXPECT_EQ(FilesInFolder(), 2u);
}

TEST_F(SafeSaveTest, SaveAsAndAFirstSaveMakeNoBackup) {
  Put(file_, "previous");
  ASSERT_TRUE(Save(RealFileSystem(), false).ok);
  EXPECT_FALSE(fs::exists(backup_));
  fs::remove(file_);
  ASSERT_TRUE(Save(RealFileSystem(), true).ok);
  EXPECT_FALSE(fs::exists(backup_));
  EXPECT_EQ(Slurp(file_), Write());
}

TEST_F(SafeSaveTest, EveryFailingStepLeavesFileAndBackupAsTheyWere) {
  const struct {
    Step step;
    const char* cause;
  } cases[] = {
      {Step::WriteTemp, "No space left on device"},       {Step::WriteTemp, "Permission denied"},
      {Step::WriteBackupCopy, "No space left on device"}, {Step::RenameIntoPlace, "Device or resource busy"},
      {Step::RenameBackup, "Permission denied"},
  };
  for (const auto& c : cases) {
    Put(file_, "previous");
    Put(backup_, "older");
    surface.ZoomBy(5, 4);
    const double zoom = surface.Zoom;
    const int left = surface.Entities.Object(0)->Left();
    FailingFileSystem files;
    files.fail = c.step;
    files.cause = c.cause;
    const TSaveResult result = Save(files);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message,
              "Cannot save \"" + file_.string() + "\": " +
                  (c.step == Step::WriteBackupCopy ? "cannot write the backup \"" + backup_.string() + "\": "
                   : c.step == Step::RenameBackup  ? "cannot make the backup \"" + backup_.string() + "\": "
                                                   : std::string()) +
                  c.cause + ".");
    EXPECT_EQ(Slurp(file_), "previous") << c.cause;
    EXPECT_EQ(Slurp(backup_), "older") << c.cause;
    EXPECT_EQ(FilesInFolder(), 2u) << "temporary files left behind";
    EXPECT_DOUBLE_EQ(surface.Zoom, zoom);
    EXPECT_EQ(surface.Entities.Object(0)->Left(), left);
  }
}

TEST_F(SafeSaveTest, BackupThatCannotBeMadeNorUndoneKeepsThePreviousVersionAndSaysWhere) {
  Put(file_, "previous");
  Put(backup_, "older");
  FailingFileSystem files;
  files.fail = Step::RenameBack;
  const TSaveResult result = Save(files);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("the previous version is kept as \"" + backup_.string() + "."),
            std::string::npos)
      << result.message;
  EXPECT_EQ(Slurp(backup_), "older");
  bool kept = false;
  for (const auto& entry : fs::directory_iterator(dir_)) kept = kept || Slurp(entry.path()) == "previous";
  EXPECT_TRUE(kept);
}

TEST_F(SafeSaveTest, UnsyncedFolderIsReported) {
  FailingFileSystem files;
  files.fail = Step::SyncFolder;
  files.cause = "Input/output error";
  const TSaveResult result = Save(files);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("Input/output error"), std::string::npos);
}

TEST_F(SafeSaveTest, RealFailureNamesTheFileAndTheCause) {
  const std::string missing = (dir_ / "no-such-folder" / "x.ERD").string();
  const TSaveResult result = SaveDiagramFile(surface, missing, true);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "Cannot save \"" + missing + "\": No such file or directory.");
}

TEST_F(SafeSaveTest, ReadingAFileBackAndTheReadOutcomes) {
  ASSERT_TRUE(Save(RealFileSystem()).ok);
  auto s = FreshSurface();
  EXPECT_EQ(ReadDiagramFile(*s, file_.string()).outcome, TReadOutcome::Read);
  EXPECT_EQ(s->Entities.Text(0), "Customer");

  const TReadResult missing = ReadDiagramFile(*s, (dir_ / "none.ERD").string());
  EXPECT_EQ(missing.outcome, TReadOutcome::CannotOpen);
  EXPECT_EQ(missing.message,
            "Cannot open \"" + (dir_ / "none.ERD").string() + "\": No such file or directory.");
  EXPECT_EQ(ReadDiagramFile(*s, dir_.string()).outcome, TReadOutcome::CannotOpen);
  EXPECT_EQ(ReadDiagramFile(*s, "/dev/zero").message, "Cannot open \"/dev/zero\": not a regular file.");

  Put(file_, "hello\r\n");
  EXPECT_EQ(ReadDiagramFile(*s, file_.string()).outcome, TReadOutcome::NotADiagram);
  Put(file_, "V1.01-KT\r\nx\r\n\r\n1.0\r\nwide\r\n");
  EXPECT_EQ(ReadDiagramFile(*s, file_.string()).outcome, TReadOutcome::Corrupted);
}

TEST_F(SafeSaveTest, SavedFileKeepsThePermissionsOfTheOneItReplaces) {
  Put(file_, "previous");
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(Save(RealFileSystem()).ok);
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace tavix::test
