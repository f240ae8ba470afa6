#include "diagramfile/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tavix {

namespace {

std::string Cause(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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

class TPosixFileSystem final : public IFileSystem {
 public:
  std::string ReadFile(const std::string& path, std::string& content) override {
    TDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return Cause(errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return Cause(errno);
    if (S_ISDIR(st.st_mode)) return Cause(EISDIR);
    // A device or pipe could feed the reader without end.
    if (!S_ISREG(st.st_mode)) return "not a regular file";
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

  bool Exists(const std::string& path) override {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  }

  std::string WriteTemp(const std::string& near, std::string_view content, std::string& tempPath) override {
    std::string name = near + ".XXXXXX";
    TDescriptor fd(::mkstemp(name.data()));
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

IFileSystem& RealFileSystem() {
  static TPosixFileSystem fs;
  return fs;
}

}  // namespace tavix
