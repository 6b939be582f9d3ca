#include "autosave_store.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "atomic_file.h"
#include "json_text.h"
#include "safe_path.h"

namespace orvane {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first and last non-space characters are "{" and "}": enough to refuse
// what is not a session record without parsing it here (the page parses and
// checks every field).
bool looks_like_object(std::string_view text) {
  std::size_t start = 0, end = text.size();
  while (start < end && is_space(text[start])) ++start;
  while (end > start && is_space(text[end - 1])) --end;
  return end - start >= 2 && text[start] == '{' && text[end - 1] == '}';
}

}  // namespace

std::string autosave_file_path(const std::string& data_folder) {
  if (!data_folder.empty() && data_folder.back() == '/') return data_folder + kAutosaveFileName;
  return data_folder + "/" + kAutosaveFileName;
}

std::string stored_autosave_path(const std::string& data_folder) {
  return autosave_file_path(resolve_path(data_folder));
}

namespace {

AutosaveRenameCall rename_call = nullptr;

bool is_link(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A plain rename (no flags) is renameat: a kernel or sandbox without
// renameat2 has that.
int rename_in(int dir, const char* from, const char* to, unsigned flags) {
  if (rename_call) return rename_call(dir, from, dir, to, flags);
  return flags != 0 ? renameat2(dir, from, dir, to, flags) : renameat(dir, from, dir, to);
}

// Whether renameat2 refused its flags rather than the rename: the Linux NFS
// client, eCryptfs and FUSE file systems without rename flags answer EINVAL,
// a kernel or sandbox without the call ENOSYS.
bool flags_refused(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Why a move did not happen: its errno (0: moved), and whether it was taking
// the new name that failed rather than the rename.
struct MoveFailure {
  int error = 0;
  bool reserving = false;
};

// Takes the name `to` in the open folder `dir` for what stands at `from`:
// an empty folder for a folder (a folder can only be renamed over a folder),
// else an empty file, made only where nothing is (EEXIST otherwise). `made`
// receives what was made.
int reserve(int dir, const char* from, const char* to, struct stat& made) {
  struct stat moving;
  if (fstatat(dir, from, &moving, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (S_ISDIR(moving.st_mode)) {
    if (mkdirat(dir, to, 0700) != 0) return -1;
    return fstatat(dir, to, &made, AT_SYMLINK_NOFOLLOW);
  }
  const int fd = openat(dir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  const int result = fstat(fd, &made);
  close(fd);
  return result;
}

// Gives up a reservation that was not used, while the name is still it.
void release_reservation(int dir, const char* name, const struct stat& made) {
  struct stat standing;
  if (fstatat(dir, name, &standing, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(standing, made)) return;
  unlinkat(dir, name, S_ISDIR(made.st_mode) ? AT_REMOVEDIR : 0);
}

// Gives what stands at `from` in the open folder `dir` the name `to` instead,
// never replacing anything at `to` (EEXIST then), on any file system: a link
// is moved itself, never what it leads to.
//
// Where renameat2's flags are refused, the name is first made ours (created
// exclusively, so a file that appears there meanwhile is never taken for a
// free name), and the plain rename then replaces only that reservation. The
// rename moves whatever stands at `from` at that instant, and nothing at
// `from` is ever removed by name: an autosave another Orvane writes there
// meanwhile is at worst the one moved aside, never lost. What is left open
// is a program replacing the reservation itself, an empty file under a name
// only Orvane uses, between the look below and the rename.
MoveFailure move_without_replacing(int dir, const char* from, const char* to) {
  if (rename_in(dir, from, to, RENAME_NOREPLACE) == 0) return {};
  if (!flags_refused(errno)) return {errno};
  struct stat made;
  if (reserve(dir, from, to, made) != 0) {
    const int error = errno;
    return {error, error != EEXIST && error != ENOENT};
  }
  struct stat standing;
  if (fstatat(dir, to, &standing, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(standing, made)) {
    return {EEXIST};  // taken over already: no longer ours to rename over
  }
  if (rename_in(dir, from, to, 0) == 0) return {};
  const MoveFailure failure{errno};
  release_reservation(dir, to, made);
  return failure;
}

// Moves what stands at the stored file's name in `folder` (a resolved path)
// to a kept-aside name no file has yet: a link is moved itself, never what
// it leads to. Answers the new name, "" when it stayed (`why` then says why).
std::string keep_aside(const std::string& folder, const std::tm& now, bool link, std::string& why) {
  const int dir = open_resolved(folder, O_PATH | O_DIRECTORY);
  if (dir < 0) {
    why = std::string("cannot open the data folder: ") + std::strerror(errno);
    return "";
  }
  std::string kept;
  why = "every name to keep it under is taken";
  for (int n = 0; n < 100; ++n) {
    const std::string name = kept_aside_autosave_name(now, n, link);
    const MoveFailure failure = move_without_replacing(dir, kAutosaveFileName, name.c_str());
    if (failure.error == 0) {
      kept = name;
      why.clear();
      break;
    }
    if (failure.error != EEXIST) {
      why = (failure.reserving ? "cannot make " + name + " to keep it under"
                               : std::string("cannot rename ") + kAutosaveFileName + " to " + name) +
            ": " + std::strerror(failure.error);
      break;
    }
  }
  close(dir);
  return kept;
}

}  // namespace

void set_autosave_rename_call(AutosaveRenameCall rename) { rename_call = rename; }

namespace {

// The file the link at `path` in the resolved `folder` leads to, as an
// absolute path: its own text when that is absolute, else that text taken
// from the folder the way the kernel takes it. "" when it cannot be read.
std::string link_target_of(const std::string& folder, const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return "";
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      break;
    }
    target.resize(target.size() * 2);
  }
  if (target.empty()) return "";
  if (target.front() == '/') return target;
  return resolve_path(folder.back() == '/' ? folder + target : folder + "/" + target);
}

}  // namespace

StoredAutosave load_stored_autosave(const std::string& data_folder, const std::tm& now, std::string* problem) {
  const std::string folder = resolve_path(data_folder);
  const std::string path = autosave_file_path(folder);
  if (is_link(path)) {
    StoredAutosave stored = classify_stored_autosave(std::nullopt, false);
    stored.link = true;
    stored.data_folder = data_folder;
    // Read before the link is moved: the user is told where it led.
    stored.link_target = link_target_of(folder, path);
    stored.kept_as = keep_aside(folder, now, true, stored.not_kept_because);
    return stored;
  }
  std::string text;
  HostError error;
  // Read a little past the limit, so a larger file is seen as one. Opened
  // without following a link: one put there since the look above is not
  // read either.
  if (read_resolved_file(path, kMaxAutosaveBytes + 1, text, error)) {
    StoredAutosave stored = classify_stored_autosave(std::move(text), true);
    if (stored.unreadable) {
      stored.data_folder = data_folder;
      stored.kept_as = keep_aside(folder, now, false, stored.not_kept_because);
    }
    return stored;
  }
  if (error.code == error_code::kNotFound) return {};
  // There, but not to be read (too large, not a file, no permission).
  if (problem) *problem = error.message;
  StoredAutosave stored = classify_stored_autosave(std::nullopt, false);
  stored.data_folder = data_folder;
  stored.kept_as = keep_aside(folder, now, false, stored.not_kept_because);
  return stored;
}

bool write_stored_autosave(const std::string& data_folder, std::string_view text, HostError& error) {
  const std::string path = stored_autosave_path(data_folder);
  if (is_link(path)) {
    error = {error_code::kNotAFile, "the autosave file is a link, which Orvane does not write through"};
    return false;
  }
  return write_file_atomically(path, text.data(), text.size(), error);
}

std::string autosave_text_problem(std::string_view text) {
  if (text.size() > kMaxAutosaveBytes) {
    return "the session is larger than " + std::to_string(kMaxAutosaveBytes / (1024 * 1024)) + " MB";
  }
  if (!looks_like_object(text)) return "not a session record";
  return "";
}

namespace {

// The JSON reader's grammar, step by step. `at` moves past what was read.
struct JsonScanner {
  std::string_view text;
  std::size_t at = 0;

  void skip_space() {
    while (at < text.size() && is_space(text[at])) ++at;
  }
  bool take(char c) {
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  bool digits() {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > start;
  }
  static bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
  bool string() {
    if (!take('"')) return false;
    while (at < text.size()) {
      const auto c = static_cast<unsigned char>(text[at++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (at >= text.size()) return false;
      const char escaped = text[at++];
      if (escaped == 'u') {
        for (int i = 0; i < 4; ++i) {
          if (at >= text.size() || !is_hex(text[at++])) return false;
        }
      } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }
  bool number() {
    take('-');
    if (take('0')) {
      // no more digits after a leading zero
    } else if (!digits()) {
      return false;
    }
    if (take('.') && !digits()) return false;
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    return true;
  }
  bool word(std::string_view w) {
    if (text.substr(at, w.size()) != w) return false;
    at += w.size();
    return true;
  }
};

}  // namespace

bool is_json_object_text(std::string_view text) {
  JsonScanner s{text};
  std::string open;  // the containers entered and not yet closed, innermost last
  s.skip_space();
  if (s.at >= text.size() || text[s.at] != '{') return false;
  // Reads one value; for a container, only its opening and what comes first.
  bool expect_value = true;
  for (;;) {
    s.skip_space();
    if (expect_value) {
      if (s.take('{')) {
        open += '{';
        s.skip_space();
        if (s.take('}')) {
          open.pop_back();
        } else {
          if (!s.string()) return false;
          s.skip_space();
          if (!s.take(':')) return false;
          continue;  // its first member's value
        }
      } else if (s.take('[')) {
        open += '[';
        s.skip_space();
        if (s.take(']')) open.pop_back();
        else continue;  // its first element
      } else if (s.at < text.size() && text[s.at] == '"') {
        if (!s.string()) return false;
      } else if (s.at < text.size() && (text[s.at] == '-' || (text[s.at] >= '0' && text[s.at] <= '9'))) {
        if (!s.number()) return false;
      } else if (!s.word("true") && !s.word("false") && !s.word("null")) {
        return false;
      }
      expect_value = false;
      continue;
    }
    // After a value: the next member or element, or the end of a container.
    if (open.empty()) return s.at == text.size();
    if (s.take(',')) {
      s.skip_space();
      if (open.back() == '{') {
        if (!s.string()) return false;
        s.skip_space();
        if (!s.take(':')) return false;
      }
      expect_value = true;
    } else if (s.take(open.back() == '{' ? '}' : ']')) {
      open.pop_back();
    } else {
      return false;
    }
  }
}

StoredAutosave classify_stored_autosave(std::optional<std::string> text, bool readable) {
  StoredAutosave stored;
  if (!readable) {
    stored.unreadable = true;
  } else if (text) {
    if (text->size() <= kMaxAutosaveBytes && is_json_object_text(*text)) {
      stored.text = std::move(text);
    } else {
      stored.unreadable = true;
      if (text->size() <= kMaxAutosaveBytes) stored.unreadable_text = std::move(text);
    }
  }
  return stored;
}

std::string kept_aside_autosave_name(const std::tm& when, int n, bool link) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &when);
  return std::string(link ? "autosave-link-" : "autosave-unreadable-") + stamp + (n > 0 ? "-" + std::to_string(n) : "") +
         ".json";
}

std::string stored_autosave_script(const StoredAutosave& stored) {
  std::string script = std::string("window.") + kStoredAutosaveGlobal + " = " +
                       (stored.text ? json_string(*stored.text) : "null") + ";";
  script += std::string("\nwindow.") + kUnreadableAutosaveGlobal + " = ";
  if (!stored.unreadable) return script + "null;";
  return script + "{\"keptAs\":" + json_string(stored.kept_as) +
         ",\"text\":" + (stored.unreadable_text ? json_string(*stored.unreadable_text) : "null") +
         (stored.link ? ",\"link\":true" : "") +
         (stored.data_folder.empty() ? "" : ",\"folder\":" + json_string(stored.data_folder)) +
         (stored.link_target.empty() ? "" : ",\"linkTarget\":" + json_string(stored.link_target)) + "};";
}

}  // namespace orvane
