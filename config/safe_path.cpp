/*
 * Turns an absolute path into one with no links left in it, then opens and reads it in a way that
 * is meant to fail if a link has appeared since. resolve_path takes components from a queue and
 * puts a link's target back on the front of that queue. open_resolved passes the result to the
 * kernel with link following switched off, and read_resolved_file adds checks of type and size
 * made on the open descriptor. Callers resolve first and then open the resolved string, since a
 * path that still has links in it can be refused.
 */
#include "safe_path.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace orvane {
namespace {

// As many links as Linux follows in one path before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

// Empty pieces are dropped, so "/a//b/" gives "a" and "b". The parts go in as one block to keep
// their order: with "c" waiting, "a/b" makes the queue a, b, c.
void push_components_front(std::deque<std::string>& pending, const std::string& path) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

// The root is its own parent, so surplus ".." parts stay at "/": both "/a" and "/" give "/".
std::string parent_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// readlink cuts a long target short without saying so. A length that fills the buffer may
// therefore be incomplete, and the link is read again with twice the space. An empty answer means
// the link could not be read.
std::string read_link(const std::string& path) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(length));
    buffer.resize(buffer.size() * 2);
  }
}

std::string why(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::string resolve_path(const std::string& path) {
  std::deque<std::string> pending;
  push_components_front(pending, path);
  std::string resolved = "/";
  int links = 0;
  while (!pending.empty()) {
    const std::string part = pending.front();
    pending.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      // The folder above what is reached so far: the links before ".." are
      // already followed, as the kernel does.
      resolved = parent_of(resolved);
      continue;
    }
    const std::string candidate = resolved == "/" ? "/" + part : resolved + "/" + part;
    struct stat info;
    // lstat looks at the entry itself, where stat would already have followed it. Once 40 links
    // are used up, a further one is kept as written, so a link to itself cannot refill the queue
    // for ever.
    if (lstat(candidate.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && links < kMaxLinks) {
      ++links;
      const std::string target = read_link(candidate);
      if (!target.empty()) {
        // A relative target goes on from the folder that holds the link, which `resolved` still
        // names. For /home/u/l pointing to "../x", `resolved` is /home/u, and the parts ".." and
        // "x" lead to /home/x.
        if (target.front() == '/') resolved = "/";
        push_components_front(pending, target);
        continue;
      }
    }
    // Missing, unreadable, or not a link: taken as written. A later open
    // reaches it only if no link is on the way by then.
    resolved = candidate;
  }
  return resolved;
}

int open_resolved(const std::string& resolved, int flags, unsigned mode) {
  struct open_how how;
  std::memset(&how, 0, sizeof how);
  how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC | O_NOFOLLOW);
  // openat2 answers EINVAL to a mode without a creating flag, where plain open ignores it.
  if (flags & (O_CREAT | O_TMPFILE)) how.mode = mode;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = syscall(SYS_openat2, AT_FDCWD, resolved.c_str(), &how, sizeof how);
  // Only ENOSYS leads on to plain open. ELOOP has to reach the caller, because plain open would
  // check just the last part and could pass through a link further up.
  if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  return open(resolved.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
}

// A failure before reading starts leaves `text` as it was; a failure during reading empties it, so
// no partial file is handed out.
bool read_resolved_file(const std::string& resolved, std::size_t limit, std::string& text, HostError& error) {
  const auto fail = [&error](const char* code, std::string message) {
    error = HostError{code, std::move(message)};
    return false;
  };
  // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
  const int fd = open_resolved(resolved, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) return fail(error_code::kRefused, "the path leads through a link that was not checked");
    const char* code = code_for_errno(errno);
    return fail(code, why("cannot open the file"));
  }
  struct stat info;
  // Asking the descriptor, not the path, describes the very file that was opened, even if the path
  // names another one by now.
  if (fstat(fd, &info) != 0) {
    // The code and the message are both taken before close, which may change errno.
    const char* code = code_for_errno(errno);
    std::string message = why("cannot read the file");
    close(fd);
    return fail(code, std::move(message));
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return fail(error_code::kNotAFile, S_ISDIR(info.st_mode) ? "it is a folder, not a file" : "it is not a regular file");
  }
  const std::size_t limit_mb = limit / (1024 * 1024);
  const std::string too_large = "the file is too large to open (the limit is " + std::to_string(limit_mb) + " MB)";
  if (static_cast<unsigned long long>(info.st_size) > limit) {
    close(fd);
    return fail(error_code::kTooLarge, too_large);
  }
  // The size can change while reading: never take more than the limit.
  text.clear();
  text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const char* code = code_for_errno(errno);
      std::string message = why("cannot read the file");
      close(fd);
      text.clear();
      return fail(code, std::move(message));
    }
    if (got == 0) break;
    // Checked before appending, so `text` never grows past the limit. With a limit of 100 and 60
    // bytes held, 40 more are taken and 41 are refused.
    if (text.size() + static_cast<std::size_t>(got) > limit) {
      close(fd);
      text.clear();
      return fail(error_code::kTooLarge, too_large);
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return true;
}

// For callers that show only words: the error code is dropped, and `error` is left alone on
// success.
bool read_resolved_file(const std::string& resolved, std::size_t limit, std::string& text, std::string& error) {
  HostError coded;
  if (read_resolved_file(resolved, limit, text, coded)) return true;
  error = coded.message;
  return false;
}

}  // namespace orvane
