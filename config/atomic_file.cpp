/*
 * Replaces a file so that its name leads to either the old content or the whole new one. The bytes
 * go to a temporary file in the same folder, which is given its permissions, synced and then
 * renamed over the target, after which the folder is synced. Steps work relative to one open
 * folder descriptor, so they stay in that folder even if its path changes meanwhile. Temporary
 * names carry the writer's process id, which lets a later write in the folder find and remove what
 * a dead process left behind.
 */
#include "atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cctype>
#include <cstring>

#include "safe_path.h"

namespace orvane {
namespace {

constexpr const char* kTempMark = ".orvane-tmp-";
// Keeps the temporary name within the 255 bytes of a name.
constexpr std::size_t kMaxStemInTempName = 120;

// The failing step in words, and its errno kept for the caller.
std::string reason(const char* step, int* cause) {
  // Copied before the strings are built, since that work may change errno.
  const int number = errno;
  if (cause) *cause = number;
  return std::string(step) + ": " + std::strerror(number);
}

// A write may take fewer bytes than asked, so the loop goes on from where it stopped, and a signal
// just causes another try. Size 0 succeeds at once and leaves an empty file.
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

std::string temporary_name(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const unsigned long long mix =
      static_cast<unsigned long long>(now) * 0x9E3779B97F4A7C15ull + counter.fetch_add(1) * 0xBF58476D1CE4E5B9ull;
  char suffix[16];
  // The shift leaves the top 24 bits of 64, which are the six hex digits. The counter makes two
  // calls at the same clock reading differ before the shift.
  std::snprintf(suffix, sizeof suffix, "%06llx", mix >> 40);
  return "." + name.substr(0, kMaxStemInTempName) + kTempMark + std::to_string(getpid()) + "-" + suffix;
}

// Temporary files of writes whose process is gone (killed mid-write on a file
// system without nameless files, or between naming and renaming).
void remove_stale_temporaries(int folder) {
  // A folder descriptor opened with O_PATH cannot be listed, so the folder is opened again for
  // reading.
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    // fdopendir takes over the descriptor only on success; after that closedir closes it.
    close(listing);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const long owner = temporary_file_owner(entry->d_name);
    // This process's own files are skipped, as another thread may be writing one right now.
    if (owner <= 0 || owner == getpid()) continue;
    // Signal 0 sends nothing and just tests for the process. Only ESRCH proves it is gone; a
    // refusal for lack of permission means it exists under another user, and its file stays.
    if (kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
    struct stat info;
    if (fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      unlinkat(folder, entry->d_name, 0);
    }
  }
  closedir(dir);
}

// Gives the nameless file `fd` the name `name` in `folder`.
bool link_nameless(int fd, int folder, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // The entry under /proc is a link to the open file, so it has to be followed, or the link itself
  // would be the source. The second form needs no /proc but may need a privilege; if both fail,
  // errno is the second one's.
  if (linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  return linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace

long temporary_file_owner(const std::string& name) {
  if (name.empty() || name.front() != '.') return 0;
  // Searches from the end, because the target's own name may contain the mark.
  // ".notes.txt.orvane-tmp-4321-0a1b2c" gives 4321; a name that does not fit the pattern gives 0
  // and is never deleted as stale.
  const auto mark = name.rfind(kTempMark);
  if (mark == std::string::npos) return 0;
  const std::string rest = name.substr(mark + std::strlen(kTempMark));
  const auto dash = rest.find('-');
  if (dash == std::string::npos || dash == 0 || dash > 10 || dash + 1 == rest.size()) return 0;
  long pid = 0;
  for (std::size_t i = 0; i < dash; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return 0;
    pid = pid * 10 + (rest[i] - '0');
  }
  for (std::size_t i = dash + 1; i < rest.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(rest[i]))) return 0;
  }
  return pid;
}

bool write_file_atomically(const std::string& path, const void* data, std::size_t size, HostError& error,
                           int* cause, WriteCommit* commit) {
  // Stays 0 for refusals decided here, so a caller can tell them from failed system calls.
  if (cause) *cause = 0;
  const auto slash = path.rfind('/');
  if (path.empty() || path.front() != '/' || slash == std::string::npos || slash + 1 == path.size()) {
    error = HostError{error_code::kNotAFile, "not a file path"};
    return false;
  }
  const std::string name = path.substr(slash + 1);
  if (name == "." || name == "..") {
    error = HostError{error_code::kNotAFile, "not a file path"};
    return false;
  }
  const std::string folder_path = slash == 0 ? "/" : path.substr(0, slash);
  const int folder = open_resolved(folder_path, O_PATH | O_DIRECTORY);
  if (folder < 0) {
    error = errno == ELOOP ? HostError{error_code::kRefused, "the folder is reached through a link that was not checked"}
                          : HostError{code_for_errno(errno), reason("cannot open the folder", cause)};
    return false;
  }
  struct stat existing;
  // Looks at the name itself without following it, so a link is seen as a link and refused below.
  const bool exists = fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    close(folder);
    error = HostError{error_code::kNotAFile, "is a folder"};
    return false;
  }
  if (exists && S_ISLNK(existing.st_mode)) {
    close(folder);
    error = HostError{error_code::kRefused, "the file is a link that was not checked"};
    return false;
  }
  remove_stale_temporaries(folder);

  const mode_t umask_bits = umask(0);
  umask(umask_bits);
  // A replaced file passes on its permission bits. A new one gets the usual default: with umask
  // 022, 0666 becomes 0644.
  const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~umask_bits);
  std::string temporary;
  bool named = false;
  // A file without a name disappears by itself if the process dies. Mode 0600 keeps other users
  // out until the final permissions are set.
  int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    // No nameless files here: a named one, removed by a later write if this
    // process dies before it is renamed.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
      temporary = temporary_name(name);
      fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      // A name already taken is worth another try with a new one; any other error would come back
      // each time.
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      error = HostError{code_for_errno(errno), reason("cannot create a temporary file", cause)};
      close(folder);
      return false;
    }
    named = true;
  }
  bool ok = write_all(fd, static_cast<const char*>(data), size);
  if (!ok) error = HostError{code_for_errno(errno), reason("cannot write", cause)};
  // Set on the descriptor, so the umask does not apply, and after writing, since a write can clear
  // the set-user-id bits.
  if (ok && fchmod(fd, mode) != 0) {
    ok = false;
    error = HostError{code_for_errno(errno), reason("cannot set permissions", cause)};
  }
  // The content must reach the disk before the rename, or a power cut could leave the new name on
  // an incomplete file.
  if (ok && fsync(fd) != 0) {
    ok = false;
    error = HostError{code_for_errno(errno), reason("cannot sync", cause)};
  }
  if (ok && !named) {
    // renameat needs a source name, so the finished file gets a temporary one just before it.
    temporary = temporary_name(name);
    if (link_nameless(fd, folder, temporary)) {
      named = true;
    } else {
      ok = false;
      error = HostError{code_for_errno(errno), reason("cannot name the written file", cause)};
    }
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    error = HostError{code_for_errno(errno), reason("cannot close", cause)};
  }
  if (ok) {
    const auto replace = [&] {
      if (renameat(folder, temporary.c_str(), folder, name.c_str()) == 0) return;
      ok = false;
      error = HostError{code_for_errno(errno), reason("cannot replace the file", cause)};
    };
    if (!commit) {
      replace();
    } else if (!commit->unless_cancelled(replace)) {
      ok = false;
      error = HostError{error_code::kFailed, "the write was called off"};
    }
  }
  // Also covers a failed rename. A file that never got a name was already freed by close.
  if (!ok && named) unlinkat(folder, temporary.c_str(), 0);
  // The new name is on the disk only once the folder is: until then a power
  // cut can bring back the old file.
  if (ok) {
    // Opened again because an O_PATH descriptor cannot be synced. If this step fails the function
    // returns false although the new content is already under the name.
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0 || fsync(listing) != 0) {
      ok = false;
      error = HostError{code_for_errno(errno), reason("cannot sync the folder", cause)};
    }
    if (listing >= 0) close(listing);
  }
  close(folder);
  return ok;
}

// For callers that need just the message: it drops the error code, leaves error untouched on
// success, and passes no commit, so the write cannot be called off.
bool write_file_atomically(const std::string& path, const void* data, std::size_t size, std::string& error,
                           int* cause) {
  HostError coded;
  if (write_file_atomically(path, data, size, coded, cause)) return true;
  error = coded.message;
  return false;
}

}  // namespace orvane
