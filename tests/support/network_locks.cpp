// Locks as a network file system grants them, for the desktop tests: loaded
// into the test host with LD_PRELOAD, it answers the host's flock calls as
// NFS does (ORVANE_TEST_NETWORK_LOCKS=nfs: an exclusive lock only on a file
// opened for writing, EBADF otherwise; CIFS since Linux 5.5 does the same)
// or as a mount without a lock daemon does (=no-lock-daemon: ENOLCK for
// every lock). Only the host itself is touched: in any other process (the
// WebDriver that starts the host) it passes every call on, and the host's
// own children (the web view's processes) do not get it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

enum class Mode { Pass, Nfs, NoLockDaemon };
Mode mode = Mode::Pass;

__attribute__((constructor)) void choose_mode() {
  char exe[4096];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length <= 0) return;
  exe[length] = '\0';
  const char* slash = std::strrchr(exe, '/');
  if (std::strcmp(slash ? slash + 1 : exe, "orvane") != 0) return;
  const char* wanted = std::getenv("ORVANE_TEST_NETWORK_LOCKS");
  if (wanted && std::strcmp(wanted, "nfs") == 0) mode = Mode::Nfs;
  if (wanted && std::strcmp(wanted, "no-lock-daemon") == 0) mode = Mode::NoLockDaemon;
  unsetenv("LD_PRELOAD");
}

}  // namespace

extern "C" int flock(int fd, int operation) {
  using Flock = int (*)(int, int);
  static const Flock real = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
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
