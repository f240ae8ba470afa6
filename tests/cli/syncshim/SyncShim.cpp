// Loaded with LD_PRELOAD into a program under test: appends every fsync, fdatasync and
// rename the program makes to the file TAVIX_SYNC_LOG names, one call a line, paths made
// absolute, then makes the real call. Tests read the order of a save's real calls from it.
//
// <stdio.h> is left out on purpose: it declares rename and renameat with a noexcept clause
// these definitions would have to repeat.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::string Absolute(int dirfd, const char* path) {
  if (path[0] == '/') return path;
  char base[PATH_MAX];
  if (dirfd == AT_FDCWD) {
    if (::getcwd(base, sizeof base) == nullptr) return path;
    return std::string(base) + "/" + path;
  }
  const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
  const ssize_t n = ::readlink(link.c_str(), base, sizeof base);
  return n < 0 ? std::string(path) : std::string(base, static_cast<std::size_t>(n)) + "/" + path;
}

std::string PathOf(int fd) {
  char buffer[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  return n < 0 ? "fd:" + std::to_string(fd) : std::string(buffer, static_cast<std::size_t>(n));
}

// Written in one append, so that the lines of threads do not mix; errno is kept as the
// program under test would see it.
void Record(const std::string& line) {
  const int saved = errno;
  if (const char* log = std::getenv("TAVIX_SYNC_LOG")) {
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const std::string text = line + "\n";
      [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
      ::close(fd);
    }
  }
  errno = saved;
}

}  // namespace

extern "C" {

int fsync(int fd) {
  Record("fsync\t" + PathOf(fd));
  return Next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
  Record("fdatasync\t" + PathOf(fd));
  return Next<int (*)(int)>("fdatasync")(fd);
}

int rename(const char* from, const char* to) {
  Record("rename\t" + Absolute(AT_FDCWD, from) + "\t" + Absolute(AT_FDCWD, to));
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  Record("rename\t" + Absolute(fromDir, from) + "\t" + Absolute(toDir, to));
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  Record("rename\t" + Absolute(fromDir, from) + "\t" + Absolute(toDir, to));
  return Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromDir, from, toDir, to,
                                                                                  flags);
}

}  // extern "C"
