#include "print_runs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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
constexpr std::string_view kFallbackPrefix = "orvane-print-";
constexpr std::size_t kRunSuffixLength = 6;
constexpr int kCreateAttempts = 8;
// The run's owner file: its lock, and who made it.
constexpr const char* kOwnerFile = ".owner";

PrintRunLock lock_call = nullptr;

bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_named_run(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kRunSuffixLength || name.substr(0, prefix.size()) != prefix) return false;
  for (const char c : name.substr(prefix.size())) {
    if (!is_letter_or_digit(c)) return false;
  }
  return true;
}

// --- Locks ------------------------------------------------------------------

enum class Lock {
  Held,         // this descriptor holds it now
  Taken,        // another holds it
  Unavailable,  // no lock can be had here (a network file system)
};

Lock try_lock(int fd, int& error_number) {
  const int result = lock_call ? lock_call(fd, LOCK_EX | LOCK_NB) : flock(fd, LOCK_EX | LOCK_NB);
  if (result == 0) return Lock::Held;
  error_number = errno;
  return errno == EWOULDBLOCK || errno == EAGAIN ? Lock::Taken : Lock::Unavailable;
}

// --- Owner records ----------------------------------------------------------

std::string read_small(int fd, off_t at = 0) {
  char buffer[512];
  const ssize_t got = pread(fd, buffer, sizeof buffer, at);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

std::string read_small_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text = read_small(fd);
  close(fd);
  return text;
}

std::string first_word(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_first_of(" \t\r\n", start) - start);
}

// The words of `text`, however many spaces, tabs or line ends part them.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(" \t\r\n", at)) != std::string::npos) {
    const std::size_t end = text.find_first_of(" \t\r\n", at);
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// This boot of the machine: a process recorded under another boot is not one
// this machine can look for.
const std::string& boot_id() {
  static const std::string id = first_word(read_small_file("/proc/sys/kernel/random/boot_id"));
  return id;
}

// The process ids this process sees (its pid namespace, by the inode of
// its name in /proc), "" when unknown: a process recorded in another (a
// sandboxed or containerised copy sharing the folders) is not one this
// process can look for.
const std::string& pid_namespace() {
  static const std::string id = [] {
    struct stat info;
    return stat("/proc/self/ns/pid", &info) == 0 ? std::to_string(info.st_ino) : std::string();
  }();
  return id;
}

// When the process started (clock ticks since the boot), "" when there is no
// such process: with its id, it names one process, even after the id is
// used again.
std::string process_start(pid_t pid) {
  const std::string stat = read_small_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return {};
  // The fields after the name, the state (the third field) first; the start
  // time is the twenty-second.
  const std::vector<std::string> fields = words_of(stat.substr(name_end + 1));
  return fields.size() >= 20 ? fields[19] : std::string();
}

// "<boot> <pid> <start> <pid namespace>\n"; an older build's has no
// namespace.
std::string owner_record() {
  const pid_t self = getpid();
  const std::string start = process_start(self);
  if (boot_id().empty() || start.empty()) return {};
  return boot_id() + " " + std::to_string(self) + " " + start + (pid_namespace().empty() ? "" : " " + pid_namespace()) +
         "\n";
}

// Whether the process an owner record names is known to have ended: it ran
// in this boot, with the process ids of this process (a record without its
// namespace, an older build's, is taken to), and no process of that id and
// start time runs now. A record that cannot be read or is not whole, or of
// another boot (another machine sharing the folder) or namespace, says
// nothing. Its fields are read as words, whatever spaces part them.
bool owner_gone(int owner) {
  const std::string record = read_small(owner);
  if (record.empty() || record.back() != '\n' || boot_id().empty()) return false;
  const std::vector<std::string> fields = words_of(record);
  if (fields.size() < 3 || fields[0] != boot_id()) return false;
  if (fields.size() > 3 && (pid_namespace().empty() || fields[3] != pid_namespace())) return false;
  const std::string& pid_text = fields[1];
  const std::string& start = fields[2];
  if (pid_text.size() > 10) return false;
  for (const char c : pid_text) {
    if (c < '0' || c > '9') return false;
  }
  const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
  if (pid <= 0) return false;
  const std::string now = process_start(pid);
  if (!now.empty()) return now != start;
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// --- Folders ----------------------------------------------------------------

// The names in the open folder `fd`, "." and ".." left out. Read whole
// before anything is removed, so removing never disturbs the reading.
std::vector<std::string> names_in(int fd) {
  std::vector<std::string> names;
  // A reading of its own: `fd` keeps its place, and no child process gets it.
  const int listing = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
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

// Empties the open folder `fd` but for `keep`: files and links are unlinked
// (a link, never what it points at), folders emptied the same way and
// removed.
void remove_contents(int fd, const char* keep = nullptr) {
  for (const std::string& name : names_in(fd)) {
    if (keep && name == keep) continue;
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

// Empties a run's folder whose owner file `owner` this process has open (and
// locked, where it could be): the owner file goes last, while the lock still
// stands, so no run can be made anew in a folder on its way out. A network
// file system keeps a file removed while open under another name until it is
// closed: that goes too.
void clear_run(int folder, int owner) {
  remove_contents(folder, kOwnerFile);
  unlinkat(folder, kOwnerFile, 0);
  close(owner);
  remove_contents(folder);
}

bool owned_real_folder(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The run just made is still where it was made, its owner file still in it:
// no clean-up took it between its making and its lock.
bool still_named(int parent, const std::string& name, int folder, int owner) {
  struct stat opened_folder, named_folder, opened_owner, named_owner;
  return fstat(folder, &opened_folder) == 0 && fstatat(parent, name.c_str(), &named_folder, AT_SYMLINK_NOFOLLOW) == 0 &&
         same_file(opened_folder, named_folder) && fstat(owner, &opened_owner) == 0 && opened_owner.st_nlink > 0 &&
         fstatat(folder, kOwnerFile, &named_owner, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened_owner, named_owner);
}

// Makes `folder` and the folders above it that are missing, 0700.
void make_folders(const std::string& folder) {
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at == folder.size() || folder[at] == '/') mkdir(folder.substr(0, at).c_str(), 0700);
  }
}

std::string temporary_folder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp == '/' ? tmp : "/tmp";
}

// Removes the run `name` in `parent` (open as `folder`) when it is shown to
// be abandoned. True when it went.
bool remove_if_abandoned(int parent, const std::string& name, int folder) {
  // A run locks its folder before anything is in it and keeps the lock while
  // it lives (an older build's did too): taken, it is a living run or one
  // being made. Held now, no run can be made in it meanwhile.
  int error = 0;
  const Lock folder_lock = try_lock(folder, error);
  if (folder_lock == Lock::Taken) return false;
  const int owner = openat(folder, kOwnerFile, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (owner < 0) {
    if (errno != ENOENT) return false;
    // No owner file: an older build's run, or one just made, in a folder
    // whose lock is free. Where folders cannot be locked, only an empty one
    // goes (a run being made then finds its folder gone and makes another).
    if (folder_lock == Lock::Held) remove_contents(folder);
    return unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
  }
  // Free, or where no lock can be had, gone by its owner record.
  struct stat info;
  bool abandoned = false;
  if (fstat(owner, &info) == 0 && S_ISREG(info.st_mode)) {
    const Lock lock = try_lock(owner, error);
    abandoned = lock == Lock::Held || (lock == Lock::Unavailable && owner_gone(owner));
  }
  if (!abandoned) {
    close(owner);
    return false;
  }
  clear_run(folder, owner);
  return unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

int remove_abandoned_in(int parent, bool (*named)(std::string_view)) {
  int removed = 0;
  for (const std::string& name : names_in(parent)) {
    if (!named(name)) continue;
    const int folder = open_folder_at(parent, name.c_str());
    if (folder < 0) continue;  // not a folder, or a link: not ours to touch
    if (owned_real_folder(folder) && remove_if_abandoned(parent, name, folder)) ++removed;
    close(folder);
  }
  return removed;
}

}  // namespace

bool is_print_run_name(std::string_view name) { return is_named_run(name, kRunPrefix); }
bool is_fallback_print_run_name(std::string_view name) { return is_named_run(name, kFallbackPrefix); }

void set_print_run_lock(PrintRunLock lock) { lock_call = lock; }

PrintRunFolder::PrintRunFolder(PrintRunFolder&& other) noexcept
    : path_(std::move(other.path_)),
      parent_(std::exchange(other.parent_, -1)),
      folder_(std::exchange(other.folder_, -1)),
      owner_(std::exchange(other.owner_, -1)),
      locked_(std::exchange(other.locked_, false)) {}

PrintRunFolder& PrintRunFolder::operator=(PrintRunFolder&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    parent_ = std::exchange(other.parent_, -1);
    folder_ = std::exchange(other.folder_, -1);
    owner_ = std::exchange(other.owner_, -1);
    locked_ = std::exchange(other.locked_, false);
  }
  return *this;
}

PrintRunFolder::Made PrintRunFolder::make_in(int parent_fd, const std::string& parent, std::string_view stem,
                                             bool unlocked_too, PrintRunFolder& run, int& error_number) {
  const std::string record = owner_record();
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string path = parent + "/" + std::string(stem) + "XXXXXX";
    if (!mkdtemp(path.data())) {
      error_number = errno;
      return Made::No;
    }
    const std::string name = path.substr(parent.size() + 1);
    const int folder = open_folder_at(parent_fd, name.c_str());
    if (folder < 0) {
      error_number = errno;
      continue;  // cleared away already
    }
    // Locked before anything is in it, and for as long as the run lives
    // (where folders can be locked): a start that finds no owner file in it
    // yet, or an older build's start, which judges runs by their folder's
    // lock, leaves it alone. Taken: a start is clearing it away.
    int folder_error = 0;
    if (try_lock(folder, folder_error) == Lock::Taken) {
      close(folder);
      error_number = EAGAIN;
      continue;
    }
    const int owner = openat(folder, kOwnerFile, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (owner < 0) {
      error_number = errno;
      close(folder);
      if (error_number == ENOENT) continue;  // cleared away while still empty
      unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);
      return Made::No;
    }
    // What names the owner where no lock can be had; a record that could not
    // be written leaves such a run to be judged by its lock alone.
    if (!record.empty() && pwrite(owner, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size()) &&
        ftruncate(owner, 0) != 0) {
      // An incomplete record tells nothing either: no owner is found in it.
    }
    int lock_error = 0;
    const Lock lock = try_lock(owner, lock_error);
    if (lock == Lock::Taken || !still_named(parent_fd, name, folder, owner)) {
      // A clean-up took it between its making and its lock.
      close(owner);
      close(folder);
      error_number = EAGAIN;
      continue;
    }
    const int parent_copy = fcntl(parent_fd, F_DUPFD_CLOEXEC, 0);
    PrintRunFolder made(std::move(path), parent_copy, folder, owner, lock == Lock::Held);
    if (lock == Lock::Held || unlocked_too) {
      run = std::move(made);
      return Made::Yes;
    }
    // No lock here: the folder goes again, and the run is made elsewhere.
    error_number = lock_error;
    return Made::NoLock;
  }
  return Made::No;
}

PrintRunFolder PrintRunFolder::create(const std::string& root, int& error_number) {
  error_number = 0;
  make_folders(root);
  PrintRunFolder run;
  const int root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int root_error = root_fd < 0 ? errno : 0;
  const bool usable_root = root_fd >= 0 && owned_real_folder(root_fd);
  Made in_root = Made::No;
  if (usable_root) in_root = make_in(root_fd, root, kRunPrefix, false, run, root_error);
  if (in_root != Made::Yes) {
    // A print folder that is a link or not the user's own is left alone, and
    // one that cannot be locked or has no room is not used: the pages go to
    // a folder of their own in the temporary folder, with a lock if it can
    // be had there.
    const std::string temporary = temporary_folder();
    const int temporary_fd = open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int temporary_error = temporary_fd < 0 ? errno : 0;
    if (temporary_fd >= 0) {
      make_in(temporary_fd, temporary, kFallbackPrefix, true, run, temporary_error);
      close(temporary_fd);
    }
    // Nowhere else: in the print folder without a lock.
    if (run.empty() && in_root == Made::NoLock) make_in(root_fd, root, kRunPrefix, true, run, root_error);
    // What failed in the print folder is the cause the user can act on.
    if (run.empty()) error_number = usable_root && root_error ? root_error : temporary_error;
  }
  if (root_fd >= 0) close(root_fd);
  if (run.empty() && !error_number) error_number = EIO;
  return run;
}

void PrintRunFolder::remove() {
  if (folder_ < 0) return;
  clear_run(folder_, owner_);
  // Removed from the folder it was made in, by its name there while that
  // name is still this folder, whatever its path leads to now.
  const std::string name = path_.substr(path_.rfind('/') + 1);
  struct stat opened, named;
  if (parent_ >= 0 && fstat(folder_, &opened) == 0 &&
      fstatat(parent_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named)) {
    unlinkat(parent_, name.c_str(), AT_REMOVEDIR);
  }
  close(folder_);
  if (parent_ >= 0) close(parent_);
  parent_ = -1;
  folder_ = -1;
  owner_ = -1;
  locked_ = false;
}

int remove_abandoned_print_runs(const std::string& root) {
  const int root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (root_fd < 0) return 0;
  const int removed = owned_real_folder(root_fd) ? remove_abandoned_in(root_fd, is_print_run_name) : 0;
  close(root_fd);
  return removed;
}

int remove_abandoned_fallback_print_runs() {
  // Each run there is checked to be a real folder of this user's; the
  // temporary folder itself is the system's, shared by every user.
  const int parent = open(temporary_folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return 0;
  const int removed = remove_abandoned_in(parent, is_fallback_print_run_name);
  close(parent);
  return removed;
}

}  // namespace orvane
