#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FileFixture.h"

namespace tavix::test {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The steps of a save with a backup, where the file and an older backup exist, in order.
enum class Step {
  None,
  WriteTemp,        // the new content under a temporary name
  WriteBackupCopy,  // a copy of the current file, to become the backup
  KeepOldBackup,    // a copy of the old backup, to put back should the save fail
  RenameBackup,     // the copy of the current file becomes the backup
  RenameIntoPlace,  // the new content becomes the file
  RestoreBackup,    // (with RenameIntoPlace failing) the old backup put back
  SyncFolder,
};

// Thrown by the file system below to stop a save where a kill would.
struct TKilled {};

// The real file system with one step made to fail, or the run stopped before its n-th
// change (a file written, renamed or removed) as if the program were killed there. The
// changes and syncs that were made are kept in `calls`, in order.
class FailingFileSystem : public IFileSystem {
 public:
  Step fail = Step::None;
  std::string cause = "No space left on device";
  int killAt = 0;
  int changes = 0;
  std::vector<std::string> calls;  // "write TEMP", "rename FROM TO", "remove PATH", "sync PATH"

  std::string ReadFile(const std::string& path, std::string& content) override {
    return RealFileSystem().ReadFile(path, content);
  }
  TPathInfo Inspect(const std::string& path) override { return RealFileSystem().Inspect(path); }
  std::string WriteTemp(const std::string& near, std::string_view content, std::string& tempPath) override {
    Change();
    ++writes_;
    if ((writes_ == 1 && fail == Step::WriteTemp) || (writes_ == 2 && fail == Step::WriteBackupCopy) ||
        (writes_ == 3 && fail == Step::KeepOldBackup))
      return cause;
    std::string error = RealFileSystem().WriteTemp(near, content, tempPath);
    if (error.empty()) calls.push_back("write " + tempPath);
    return error;
  }
  void RemoveLeftovers(const std::string& near) override {
    Change();
    RealFileSystem().RemoveLeftovers(near);
  }
  std::string Rename(const std::string& from, const std::string& to) override {
    Change();
    ++renames_;
    if ((renames_ == 1 && fail == Step::RenameBackup) ||
        (renames_ == 2 && (fail == Step::RenameIntoPlace || fail == Step::RestoreBackup)) ||
        (renames_ == 3 && fail == Step::RestoreBackup))
      return cause;
    std::string error = RealFileSystem().Rename(from, to);
    if (error.empty()) calls.push_back("rename " + from + " " + to);
    return error;
  }
  std::string Remove(const std::string& path) override {
    Change();
    std::string error = RealFileSystem().Remove(path);
    if (error.empty()) calls.push_back("remove " + path);
    return error;
  }
  std::string SyncFolder(const std::string& path) override {
    if (fail == Step::SyncFolder) return cause;
    std::string error = RealFileSystem().SyncFolder(path);
    if (error.empty()) calls.push_back("sync " + path);
    return error;
  }

 private:
  void Change() {
    if (++changes == killAt) throw TKilled{};
  }
  int writes_ = 0;
  int renames_ = 0;
};

// A diagram with one entity, and a fresh folder for its file.
class SafeSaveTest : public FileFixture {
 protected:
  SafeSaveTest() {
    char pattern[] = "/tmp/tavix-save-XXXXXX";
    dir_ = mkdtemp(pattern);
    file_ = dir_ / "model.ERD";
    backup_ = dir_ / "model.BAK";
    Entity("Customer", 16, 24);
  }
  ~SafeSaveTest() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  TResult Save(IFileSystem& files, bool backup = true) { return SaveAt(file_, files, backup); }
  TResult SaveAt(const fs::path& path, IFileSystem& files = RealFileSystem(), bool backup = true) {
    return SaveDiagramFile(surface, path.string(), backup, files, [] { return kSaveTime; });
  }

  fs::path dir_, file_, backup_;
};

}  // namespace tavix::test
