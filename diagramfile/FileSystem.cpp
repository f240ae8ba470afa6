#include "diagramfile/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/TextRules.h"

namespace tavix {

namespace {

std::string Cause(int error) { return std::strerror(error); }

// The folder part of a path with its final "/", or empty for a name in the current folder.
std::string FolderPrefix(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FolderOf(const std::string& path) {
  const std::string prefix = FolderPrefix(path);
  if (prefix.empty()) return ".";
  if (prefix == "/") return "/";
  return prefix.substr(0, prefix.size() - 1);
}

// FNV-1a: stable from run to run, so that a later save finds the leftovers of an earlier one.
std::uint32_t NameHash(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

// The temporary names for `near`: ".NAME.HASH." followed by six characters of mkstemp, in
// the folder of `near`. Hidden; the hash of the whole name tells apart names that share
// the part kept of them; NAME is cut so that the whole stays within 255 bytes.
constexpr std::size_t kUniquePart = 6;
std::string TempStem(const std::string& near) {
  const std::string name = near.substr(FolderPrefix(near).size());
  char hash[16];
  std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(NameHash(name)));
  const std::size_t fixed = 1 + 1 + 8 + 1 + kUniquePart;
  return "." + CutText(name, kMaxFileNameBytes - fixed) + "." + hash + ".";
}

// Closes the descriptor it holds unless released.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) : fd_(fd) {}
  ~TDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

struct TFolderCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Cause(errno);
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::string LinkText(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

// Why a path that stat could not follow cannot be read: a link leading nowhere is named.
std::string MissingCause(const std::string& path, int error) {
  struct stat st {};
  if (error == ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return DanglingLinkCause(LinkText(path));
  return Cause(error);
}

// Only a regular file is read: a device or a pipe could feed the reader without end, or
// keep it waiting in open.
std::string RegularOnly(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return Cause(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  return {};
}

TPathInfo::TKind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return TPathInfo::TKind::Regular;
  if (S_ISDIR(st.st_mode)) return TPathInfo::TKind::Directory;
  return TPathInfo::TKind::Other;
}

class TPosixFileSystem final : public IFileSystem {
 public:
  std::string ReadFile(const std::string& path, std::string& content) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return MissingCause(path, errno);
    if (std::string refused = RegularOnly(st); !refused.empty()) return refused;
    // Non-blocking, in case the name now stands for a pipe: open must not wait for a writer.
    TDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) return MissingCause(path, errno);
    if (::fstat(fd.Get(), &st) != 0) return Cause(errno);
    if (std::string refused = RegularOnly(st); !refused.empty()) return refused;
    content.clear();
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Cause(errno);
      }
      if (n == 0) return {};
      content.append(buffer, static_cast<std::size_t>(n));
    }
  }

  TPathInfo Inspect(const std::string& path) override {
    TPathInfo info;
    info.target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) info.error = Cause(errno);
      return info;
    }
    if (S_ISLNK(st.st_mode)) {
      if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
          info.kind = TPathInfo::TKind::DanglingLink;
          info.linkText = LinkText(path);
        } else {
          info.error = Cause(errno);
        }
        return info;
      }
      std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
      if (!resolved) {
        info.error = Cause(errno);
        return info;
      }
      info.target = resolved.get();
    }
    info.kind = KindOf(st);
    if (info.kind == TPathInfo::TKind::Regular)
      info.readOnly =
          (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(info.target.c_str(), W_OK) != 0;
    return info;
  }

  std::string WriteTemp(const std::string& near, std::string_view content, std::string& tempPath) override {
    std::string name = FolderPrefix(near) + TempStem(near) + std::string(kUniquePart, 'X');
    TDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.Get() < 0) return Cause(errno);
    // A new file takes the permissions of the one it replaces.
    struct stat st {};
    if (::stat(near.c_str(), &st) == 0)
      ::fchmod(fd.Get(), st.st_mode & 07777);
    else
      ::fchmod(fd.Get(), 0666 & ~CurrentUmask());
    std::string error = WriteAll(fd.Get(), content);
    if (error.empty() && ::fsync(fd.Get()) != 0) error = Cause(errno);
    if (error.empty() && ::close(fd.Release()) != 0) error = Cause(errno);
    if (!error.empty()) {
      ::unlink(name.c_str());
      return error;
    }
    tempPath = name;
    return {};
  }

  void RemoveLeftovers(const std::string& near) override {
    const std::string folder = FolderOf(near);
    const std::string stem = TempStem(near);
    const std::unique_ptr<DIR, TFolderCloser> dir(::opendir(folder.c_str()));
    if (!dir) return;  // the save itself reports a folder it cannot use
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name(entry->d_name);
      if (name.size() != stem.size() + kUniquePart || !name.starts_with(stem)) continue;
      const std::string path = FolderPrefix(near) + std::string(name);
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
  }

  std::string Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::string() : Cause(errno);
  }

  std::string Remove(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? std::string() : Cause(errno);
  }

  std::string SyncFolder(const std::string& path) override {
    TDescriptor fd(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) return Cause(errno);
    return ::fsync(fd.Get()) == 0 ? std::string() : Cause(errno);
  }

 private:
  static mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }
};

}  // namespace

std::string MakePrivateFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Cause(errno);
  // Looked at through a descriptor of the folder itself, so that what is checked is what is
  // changed, and a link put in its place is not followed.
  TDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Get() < 0) {
    struct stat st {};
    if (errno == ELOOP || (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))) return "it is a link";
    return errno == ENOTDIR ? std::string("it is not a folder") : Cause(errno);
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return Cause(errno);
  if (st.st_uid != ::geteuid()) return "it belongs to another user";
  // Another user who may write in it could put a file or a link there under the name of a copy.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "other users may write to it";
  if ((st.st_mode & 077) != 0 && ::fchmod(fd.Get(), 0700) != 0) return Cause(errno);
  return {};
}

std::string WritePrivateFile(const std::string& path, std::string_view content) {
  RealFileSystem().RemoveLeftovers(path);
  // mkostemp makes the file with O_CREAT | O_EXCL, which never opens through a link, and
  // with the user's rights only.
  std::string name = FolderPrefix(path) + TempStem(path) + std::string(kUniquePart, 'X');
  TDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.Get() < 0) return Cause(errno);
  std::string error;
  if (::fchmod(fd.Get(), 0600) != 0) error = Cause(errno);
  if (error.empty()) error = WriteAll(fd.Get(), content);
  if (error.empty() && ::fsync(fd.Get()) != 0) error = Cause(errno);
  if (error.empty() && ::close(fd.Release()) != 0) error = Cause(errno);
  if (error.empty() && ::rename(name.c_str(), path.c_str()) != 0) error = Cause(errno);
  if (!error.empty()) {
    ::unlink(name.c_str());
    return error;
  }
  return RealFileSystem().SyncFolder(path);
}

TFileStamp FileStampOf(const std::string& path) {
  TFileStamp stamp;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return stamp;
}

std::string DanglingLinkCause(const std::string& linkText) {
  return "it is a link to \"" + linkText + "\", which does not exist";
}

IFileSystem& RealFileSystem() {
  static TPosixFileSystem fs;
  return fs;
}

}  // namespace tavix
