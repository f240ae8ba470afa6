#pragma once

#include <string>
#include <string_view>

namespace tavix {

// The few file operations a safe save and a read need. Every operation that can fail
// returns an empty text on success and the cause (as the system words it) on failure, so
// that tests can make any single step fail.
class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  virtual std::string ReadFile(const std::string& path, std::string& content) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // Creates a new file in the folder of `near` with a name no other file has, writes
  // `content`, flushes and syncs it, and closes it; sets `tempPath`. On failure nothing
  // of it is left behind.
  virtual std::string WriteTemp(const std::string& near, std::string_view content, std::string& tempPath) = 0;
  // Atomically replaces `to` when it exists.
  virtual std::string Rename(const std::string& from, const std::string& to) = 0;
  virtual std::string Remove(const std::string& path) = 0;
  // Makes the renames in the folder of `path` durable.
  virtual std::string SyncFolder(const std::string& path) = 0;
};

// The real, POSIX file system.
IFileSystem& RealFileSystem();

}  // namespace tavix
