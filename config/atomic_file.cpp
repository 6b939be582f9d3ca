#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace orvane {
namespace {

std::string reason(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

// The file a write should replace: the target of a symbolic link, else the
// path itself (which may not exist yet).
std::string write_target(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      std::string target = resolved;
      std::free(resolved);
      return target;
    }
  }
  return path;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

bool write_file_atomically(const std::string& path, const void* data, std::size_t size, std::string& error) {
  const std::string target = write_target(path);
  struct stat existing;
  const bool exists = stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    error = "is a folder";
    return false;
  }
  std::string temporary = target + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = reason("cannot create a temporary file");
    return false;
  }
  const mode_t umask_bits = umask(0);
  umask(umask_bits);
  const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~umask_bits);
  bool ok = write_all(fd, static_cast<const char*>(data), size);
  if (!ok) error = reason("cannot write");
  if (ok && fchmod(fd, mode) != 0) {
    ok = false;
    error = reason("cannot set permissions");
  }
  if (ok && fsync(fd) != 0) {
    ok = false;
    error = reason("cannot sync");
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    error = reason("cannot close");
  }
  if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    error = reason("cannot replace the file");
  }
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace orvane
