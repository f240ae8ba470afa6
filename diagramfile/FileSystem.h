#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavix {

// What a path names, links followed.
struct TPathInfo {
  enum class TKind {
    Missing,       // nothing of that name (and no link)
    Regular,       // a regular file, or a link that leads to one
    Directory,     // a folder, or a link to one
    Other,         // a device, a pipe, a socket, or a link to one
    DanglingLink,  // a link that leads nowhere
  };
  TKind kind = TKind::Missing;
  // The file the path leads to, links followed; the path itself when it is no link.
  std::string target;
  // For a dangling link: where it points, as written in the link.
  std::string linkText;
  // A regular file the user may not write to, or whose write permissions are all off.
  bool readOnly = false;
  // The cause when the path could not be looked at (other than its being missing).
  std::string error;
};

// The few file operations a safe save and a read need. Every operation that can fail
// returns an empty text on success and the cause (as the system words it) on failure, so
// that tests can make any single step fail. No operation waits on a pipe or a device.
class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  // Reads a regular file whole; anything else is refused without being opened for long.
  virtual std::string ReadFile(const std::string& path, std::string& content) = 0;
  virtual TPathInfo Inspect(const std::string& path) = 0;
  // Creates a new file in the folder of `near` with a name no other file has, writes
  // `content`, flushes and syncs it, and closes it; sets `tempPath`. On failure nothing
  // of it is left behind. The name is derived from `near` and stays within the length
  // a file name may have.
  virtual std::string WriteTemp(const std::string& near, std::string_view content, std::string& tempPath) = 0;
  // Removes the files WriteTemp made for `near` in runs that never finished (killed).
  virtual void RemoveLeftovers(const std::string& near) = 0;
  // Atomically replaces `to` when it exists.
  virtual std::string Rename(const std::string& from, const std::string& to) = 0;
  virtual std::string Remove(const std::string& path) = 0;
  // Makes the renames in the folder of `path` durable.
  virtual std::string SyncFolder(const std::string& path) = 0;
};

// The real, POSIX file system.
IFileSystem& RealFileSystem();

// For files that only this user may read, in a folder that only this user may change
// (the recovery copies): makes `folder` (its parent must exist) readable by the user alone
// when it is missing, and checks it when it is there. The cause, or empty when the folder
// is a folder itself (no link), owned by this user, and writable by no one else; read and
// search rights of others are then taken away.
std::string MakePrivateFolder(const std::string& folder);
// Writes `content` as `path`, readable and writable by this user alone: a new file made
// beside it (never through a link), synced, then renamed over `path`, so that a link or
// any other file of that name is replaced, never written through. The cause, or empty.
std::string WritePrivateFile(const std::string& path, std::string_view content);

// What tells one version of a file from another without reading it: a save through a new
// file renamed into place changes the file's identity, a write in place its size or times.
struct TFileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  bool operator==(const TFileStamp&) const = default;
};
// The stamp of the file `path` leads to (links followed); not `exists` when there is none.
TFileStamp FileStampOf(const std::string& path);

// The cause given for a link that leads nowhere, `linkText` being what the link holds.
std::string DanglingLinkCause(const std::string& linkText);

// The longest name of one file (not its folder) the save path makes or accepts: 255 bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

}  // namespace tavix
