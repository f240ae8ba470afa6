#include "diagramfile/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavix {

namespace {

std::string Cause(int error) { return std::strerror(error); }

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

// Empty when written, otherwise the cause.
std::string WriteWhole(const std::string& path, std::string_view content, IFileSystem& fs) {
  if (path.empty()) return Cause(ENOENT);
  // Looked at through the links first: /dev/stdout leads to a pipe or terminal by a link
  // that names no file (pipe:[...]), which no path resolution would follow.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
    return WriteStraight(path, content);
  const TPathInfo info = fs.Inspect(path);
  if (!info.error.empty()) return info.error;
  switch (info.kind) {
    case TPathInfo::TKind::DanglingLink:
      return DanglingLinkCause(info.linkText);
    case TPathInfo::TKind::Directory:
      return Cause(EISDIR);
    case TPathInfo::TKind::Other:
      return "it is not a regular file";
    case TPathInfo::TKind::Regular:
      // Replacing the file would pass by its own protection.
      if (info.readOnly) return "the file is read-only";
      break;
    case TPathInfo::TKind::Missing:
      break;
  }
  fs.RemoveLeftovers(info.target);
  std::string temp;
  if (std::string error = fs.WriteTemp(info.target, content, temp); !error.empty()) return error;
  if (std::string error = fs.Rename(temp, info.target); !error.empty()) {
    fs.Remove(temp);
    return error;
  }
  if (std::string error = fs.SyncFolder(info.target); !error.empty())
    return "written, but the folder could not be synced: " + error;
  return {};
}

}  // namespace

TResult WriteOutputFile(const std::string& path, std::string_view content) {
  return WriteOutputFile(path, content, RealFileSystem());
}

TResult WriteOutputFile(const std::string& path, std::string_view content, IFileSystem& fs) {
  if (const std::string cause = WriteWhole(path, content, fs); !cause.empty())
    return TResult::Failure(CannotWriteMessage(path, cause));
  return TResult::Success();
}

std::string CannotWriteMessage(const std::string& path, const std::string& cause) {
  return "Cannot write \"" + path + "\": " + cause + ".";
}

}  // namespace tavix
