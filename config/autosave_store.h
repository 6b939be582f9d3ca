// The autosaved session kept by the host in its data folder: the file it
// lives in, what the page may store there, what becomes of a stored file
// that cannot be read, and how the stored text reaches the next page before
// its scripts run. (A failed write is told by its code, host_error.h; the
// page words it.)
//
// Pure logic, no GTK: host/autosave_commands.cpp does the writing.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "host_error.h"

namespace orvane {

// The largest autosave the host keeps. A session of 5,000 microphones is
// about 1.6 MB; anything far beyond that is not a session.
inline constexpr std::size_t kMaxAutosaveBytes = 16 * 1024 * 1024;

// The file's name in the host's data folder ($XDG_DATA_HOME/orvane, where the
// web view keeps the page's local storage). The page never names a path.
inline constexpr const char* kAutosaveFileName = "autosave.json";

// The globals the host's injected script reads the stored text and the news
// of an unreadable one from (and then deletes) before any script of the
// page runs.
inline constexpr const char* kStoredAutosaveGlobal = "__ORVANE_STORED_AUTOSAVE__";
inline constexpr const char* kUnreadableAutosaveGlobal = "__ORVANE_UNREADABLE_AUTOSAVE__";

std::string autosave_file_path(const std::string& data_folder);

// The stored file as it is read and written: the data folder as the kernel
// reaches it (a link there is the user's own choice of place), then the
// file's name, whatever stands at that name.
std::string stored_autosave_path(const std::string& data_folder);

// Why `text` cannot be kept as the autosave, or "" when it can: it must be a
// JSON object's text (the page's session record) of at most
// kMaxAutosaveBytes.
std::string autosave_text_problem(std::string_view text);

// Whether `text` is the text of one JSON object, as a JSON reader takes it
// (RFC 8259; white space around it allowed). Checks the syntax only, in one
// pass without recursion, so no depth of nesting can exhaust the stack.
bool is_json_object_text(std::string_view text);

// The stored file at start: what the page gets as its text, or, for a file
// that cannot be read as a session record (damaged, larger than
// kMaxAutosaveBytes, not a file), that it was unreadable. An unreadable file
// is never overwritten: the host renames it to kept_aside_autosave_name()
// before anything is written, and the page tells the user where it went.
//
// The stored file is the name in the data folder, never what a symbolic link
// there leads to: a link at that name is neither read nor written through;
// it is renamed aside the same way (the link itself, not its target) and
// told as a link.
struct StoredAutosave {
  std::optional<std::string> text;  // a session record's text
  bool unreadable = false;
  bool link = false;                           // what stood there was a link
  std::string kept_as;                         // the name it was kept under, "" when it could not be moved
  std::string not_kept_because;                // why it could not be moved, when it could not
  std::optional<std::string> unreadable_text;  // its text, when it could be read at all
  // What the user needs to find both files, for an unusable one: the data
  // folder as the host was given it, and for a link the file it led to (an
  // absolute path; a relative link is taken from the data folder), "" when
  // the link could not be read.
  std::string data_folder;
  std::string link_target;
};

// Reads the stored file in `data_folder` at start. One that cannot be used
// (unreadable, or a link) is renamed aside, under a name of the time `now`,
// before anything can write over it, and never over a name that is taken, on
// any file system: where renameat2's flags are refused, by a plain rename over
// a name first made for it (created exclusively). `problem` (when given)
// receives why a file that is there could not be read.
StoredAutosave load_stored_autosave(const std::string& data_folder, const std::tm& now, std::string* problem = nullptr);

// How a stored file that cannot be used is moved aside: the system's
// renameat2 (asked never to replace a name), unless a test puts in its own
// (a file system that refuses rename flags, as NFS, eCryptfs and FUSE ones
// do, or another process at work in the folder); nullptr puts the system's
// call back. Where the flags are refused, the call is made again without
// them, to rename over a name made for the purpose.
using AutosaveRenameCall = int (*)(int old_dir, const char* old_name, int new_dir, const char* new_name,
                                   unsigned flags);
void set_autosave_rename_call(AutosaveRenameCall rename);

// Writes `text` as the stored file, atomically (atomic_file.h). A link at the
// file's name is not written through: the write fails with "not-a-file".
bool write_stored_autosave(const std::string& data_folder, std::string_view text, HostError& error);

// Classifies a file read at start: `text` is its contents (nothing when it
// is missing), `readable` false when it exists but could not be read.
StoredAutosave classify_stored_autosave(std::optional<std::string> text, bool readable);

// The name a stored file that cannot be used is kept under beside it, by the
// local time `when`: "autosave-unreadable-20261217-101500.json", for a link
// "autosave-link-20261217-101500.json". `n` > 0 adds "-n" when that name is
// taken.
std::string kept_aside_autosave_name(const std::tm& when, int n = 0, bool link = false);

// The script that hands the stored autosave to the host's injected script:
// its text (or null) and, for an unreadable one, {keptAs, text} (or null),
// with link: true for a link, folder (the data folder) when known and
// linkTarget (the file a link led to) when known.
std::string stored_autosave_script(const StoredAutosave& stored);

}  // namespace orvane
