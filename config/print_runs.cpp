#include "print_runs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace orvane {
namespace {

constexpr std::string_view kRunPrefix = "run-";
constexpr std::size_t kRunSuffixLength = 6;
constexpr int kCreateAttempts = 8;

bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The names in the open folder `fd`, "." and ".." left out. Read whole
// before anything is removed, so removing never disturbs the reading.
std::vector<std::string> names_in(int fd) {
  std::vector<std::string> names;
  const int copy = dup(fd);
  if (copy < 0) return names;
  DIR* dir = fdopendir(copy);
  if (!dir) {
    close(copy);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  return names;
}

int open_folder_at(int parent, const char* name) {
  return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Empties the open folder `fd`: files and links are unlinked (a link, never
// what it points at), folders emptied the same way and removed.
void remove_contents(int fd) {
  for (const std::string& name : names_in(fd)) {
    struct stat info;
    if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      const int sub = open_folder_at(fd, name.c_str());
      if (sub < 0) continue;
      remove_contents(sub);
      close(sub);
      unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    } else {
      unlinkat(fd, name.c_str(), 0);
    }
  }
}

bool owned_real_folder(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

// Makes `folder` and the folders above it that are missing, 0700.
void make_folders(const std::string& folder) {
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at == folder.size() || folder[at] == '/') mkdir(folder.substr(0, at).c_str(), 0700);
  }
}

// Locks the open folder `fd`, named `name` in `parent`, for this process.
// False when another process holds it, or the name no longer leads to this
// very folder (a clean-up removed it in between).
bool lock_folder(int fd, int parent, const char* name) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  struct stat opened, named;
  return fstat(fd, &opened) == 0 && fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::string temporary_folder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp == '/' ? tmp : "/tmp";
}

}  // namespace

bool is_print_run_name(std::string_view name) {
  if (name.size() != kRunPrefix.size() + kRunSuffixLength || name.substr(0, kRunPrefix.size()) != kRunPrefix) return false;
  for (const char c : name.substr(kRunPrefix.size())) {
    if (!is_letter_or_digit(c)) return false;
  }
  return true;
}

PrintRunFolder::PrintRunFolder(PrintRunFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

PrintRunFolder& PrintRunFolder::operator=(PrintRunFolder&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PrintRunFolder PrintRunFolder::create(const std::string& root, int& error_number) {
  error_number = 0;
  make_folders(root);
  const int root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const bool usable_root = root_fd >= 0 && owned_real_folder(root_fd);
  // A print folder that is a link or not the user's own is left alone: this
  // run's pages go to a folder of its own in the temporary folder.
  const std::string parent = usable_root ? root : temporary_folder();
  const int parent_fd = usable_root ? root_fd : open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd >= 0 && !usable_root) close(root_fd);
  if (parent_fd < 0) {
    error_number = errno ? errno : EIO;
    return {};
  }
  const std::string stem = usable_root ? std::string(kRunPrefix) : "orvane-print-";
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string path = parent + "/" + stem + "XXXXXX";
    if (!mkdtemp(path.data())) {
      error_number = errno;
      break;
    }
    const std::string name = path.substr(parent.size() + 1);
    const int fd = open_folder_at(parent_fd, name.c_str());
    if (fd >= 0 && lock_folder(fd, parent_fd, name.c_str())) {
      close(parent_fd);
      return PrintRunFolder(std::move(path), fd);
    }
    // Another process's clean-up took it between its making and its lock.
    if (fd >= 0) close(fd);
    error_number = EAGAIN;
  }
  close(parent_fd);
  if (!error_number) error_number = EIO;
  return {};
}

void PrintRunFolder::remove() {
  if (fd_ < 0) return;
  remove_contents(fd_);
  rmdir(path_.c_str());
  // The lock goes with the last descriptor of the folder.
  close(fd_);
  fd_ = -1;
}

int remove_abandoned_print_runs(const std::string& root) {
  const int root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (root_fd < 0) return 0;
  int removed = 0;
  if (owned_real_folder(root_fd)) {
    for (const std::string& name : names_in(root_fd)) {
      if (!is_print_run_name(name)) continue;
      const int fd = open_folder_at(root_fd, name.c_str());
      if (fd < 0) continue;  // not a folder, or a link: not ours to touch
      // Locked: its process is still running (and printing).
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        remove_contents(fd);
        if (unlinkat(root_fd, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
      }
      close(fd);
    }
  }
  close(root_fd);
  return removed;
}

}  // namespace orvane
