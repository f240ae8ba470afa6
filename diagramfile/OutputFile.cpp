#include "diagramfile/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tavix {

namespace {

std::string Cause(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The system's own limit on links followed in one path.
constexpr int kMaxLinks = 40;

// Follows `path` while it is a link; `target` becomes the name of what it finally names
// (itself when it is no link, or a file that does not exist yet).
std::string FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return Cause(errno);
      if (hops > 0) return "it is a link to \"" + target + "\", which does not exist";
      return {};  // a new file
    }
    if (!S_ISLNK(st.st_mode)) return {};
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
    const ssize_t n = ::readlink(target.c_str(), buffer.data(), buffer.size());
    if (n < 0) return Cause(errno);
    const std::string link(buffer.data(), static_cast<std::size_t>(n));
    target = link.starts_with('/') ? link : FolderOf(target) + "/" + link;
  }
  return Cause(ELOOP);
}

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

// A device or a pipe: opened without blocking, so a pipe nobody reads is an error and
// not a hang, then written in blocking mode.
std::string WriteStraight(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENXIO ? "no program reads from the pipe" : Cause(errno);
  const int flags = ::fcntl(fd, F_GETFL);
  std::string error;
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = Cause(errno);
  if (error.empty()) error = WriteAll(fd, content);
  if (::close(fd) != 0 && error.empty()) error = Cause(errno);
  return error;
}

}  // namespace

std::string WriteOutputFile(const std::string& path, std::string_view content) {
  return WriteOutputFile(path, content, RealFileSystem());
}

std::string WriteOutputFile(const std::string& path, std::string_view content, IFileSystem& fs) {
  if (path.empty()) return Cause(ENOENT);
  std::string target;
  if (std::string error = FollowLinks(path, target); !error.empty()) return error;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Cause(EISDIR);
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return WriteStraight(target, content);
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    // Replacing the file would pass by its own protection.
    if (::access(target.c_str(), W_OK) != 0) return Cause(errno);
  }
  std::string temp;
  if (std::string error = fs.WriteTemp(target, content, temp); !error.empty()) return error;
  if (std::string error = fs.Rename(temp, target); !error.empty()) {
    fs.Remove(temp);
    return error;
  }
  if (std::string error = fs.SyncFolder(target); !error.empty())
    return "written, but the folder could not be synced: " + error;
  return {};
}

std::string CannotWriteMessage(const std::string& path, const std::string& cause) {
  return "Cannot write \"" + path + "\": " + cause + ".";
}

}  // namespace tavix
