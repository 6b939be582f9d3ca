// Locks and renames as a network or FUSE file system grants them, for the
// desktop tests: loaded into the test host with LD_PRELOAD, it answers the
// host's calls as such a file system does.
//
// ORVANE_TEST_NETWORK_LOCKS: flock as NFS grants it (=nfs: an exclusive lock
// only on a file opened for writing, EBADF otherwise; CIFS since Linux 5.5
// does the same) or as a mount without a lock daemon does (=no-lock-daemon:
// ENOLCK for every lock).
//
// ORVANE_TEST_RENAME_FLAGS=refused: renameat2 with flags answers EINVAL, as
// the Linux NFS client, eCryptfs and FUSE file systems without rename flags
// do (a plain rename works). ORVANE_TEST_HARD_LINKS=refused: no hard links
// (EPERM) and no nameless files (O_TMPFILE: EOPNOTSUPP), as on FUSE and CIFS
// mounts that have neither.
//
// Only the host itself is touched: in any other process (the WebDriver that
// starts the host) it passes every call on, and the host's own children (the
// web view's processes) do not get it.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

enum class Mode { Pass, Nfs, NoLockDaemon };
Mode mode = Mode::Pass;
bool rename_flags_refused = false;
bool hard_links_refused = false;

bool wanted(const char* name, const char* value) {
  const char* set = std::getenv(name);
  return set && std::strcmp(set, value) == 0;
}

__attribute__((constructor)) void choose_mode() {
  char exe[4096];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length <= 0) return;
  exe[length] = '\0';
  const char* slash = std::strrchr(exe, '/');
  if (std::strcmp(slash ? slash + 1 : exe, "orvane") != 0) return;
  if (wanted("ORVANE_TEST_NETWORK_LOCKS", "nfs")) mode = Mode::Nfs;
  if (wanted("ORVANE_TEST_NETWORK_LOCKS", "no-lock-daemon")) mode = Mode::NoLockDaemon;
  rename_flags_refused = wanted("ORVANE_TEST_RENAME_FLAGS", "refused");
  hard_links_refused = wanted("ORVANE_TEST_HARD_LINKS", "refused");
  unsetenv("LD_PRELOAD");
}

template <typename Call>
Call next(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

int open_at(const char* name, int dir, const char* path, int flags, mode_t mode_bits) {
  using OpenAt = int (*)(int, const char*, int, ...);
  if (hard_links_refused && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  static const OpenAt real = next<OpenAt>("openat");
  static const OpenAt real64 = next<OpenAt>("openat64");
  return (std::strcmp(name, "openat") == 0 ? real : real64)(dir, path, flags, mode_bits);
}

}  // namespace

extern "C" int flock(int fd, int operation) {
  static const auto real = next<int (*)(int, int)>("flock");
  if (mode == Mode::NoLockDaemon) {
    errno = ENOLCK;
    return -1;
  }
  if (mode == Mode::Nfs && (operation & LOCK_EX)) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
      errno = EBADF;
      return -1;
    }
  }
  return real(fd, operation);
}

extern "C" int renameat2(int old_dir, const char* old_path, int new_dir, const char* new_path, unsigned flags) {
  static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  if (rename_flags_refused && flags != 0) {
    errno = EINVAL;
    return -1;
  }
  return real(old_dir, old_path, new_dir, new_path, flags);
}

extern "C" int linkat(int old_dir, const char* old_path, int new_dir, const char* new_path, int flags) {
  static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
  if (hard_links_refused) {
    errno = EPERM;
    return -1;
  }
  return real(old_dir, old_path, new_dir, new_path, flags);
}

extern "C" int link(const char* old_path, const char* new_path) {
  static const auto real = next<int (*)(const char*, const char*)>("link");
  if (hard_links_refused) {
    errno = EPERM;
    return -1;
  }
  return real(old_path, new_path);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
  mode_t mode_bits = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode_bits = va_arg(rest, mode_t);
    va_end(rest);
  }
  return open_at("openat", dir, path, flags, mode_bits);
}

extern "C" int openat64(int dir, const char* path, int flags, ...) {
  mode_t mode_bits = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode_bits = va_arg(rest, mode_t);
    va_end(rest);
  }
  return open_at("openat64", dir, path, flags, mode_bits);
}
