// What the page may ask of the host: which commands, from which window and
// page, on which files, and which addresses it may open in the browser.
//
// Everything here is pure logic with no GTK: the host's command dispatcher
// calls these checks before it runs a command, and turns a refused Decision
// into a rejected promise carrying `error`.
#pragma once

#include <cstddef>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct Decision {
  bool allowed;
  std::string error;  // the rejection text the page sees; empty when allowed
};

struct CallerInfo {
  std::string window_label;
  std::string page_uri;
};

// The one window that may call commands.
inline constexpr const char* kMainWindowLabel = "main";
// Every page of the application is served under this prefix.
inline constexpr const char* kAppPagePrefix = "orvane://localhost/";

// Every command the page may call, "group.command" as the page sends it: the
// one list of them. The host's command table (host/command_dispatch.cpp) has
// exactly one function for each of these names, checked when it is compiled,
// so the permission check and its tests always see the commands the host
// runs. Never add: message/ask/confirm dialogs, other file commands (remove,
// rename, copy, list, binary reads), process commands, window changes,
// serving local files by path. "autosave.write" takes no path: it writes the
// one autosave file of the host's data folder.
inline constexpr std::string_view kGrantedCommands[] = {
    "dialog.open",  "dialog.save",   "fs.read_text_file", "fs.write_file",  "shell.open",
    "event.listen", "webview.print", "secret.get",        "secret.set",     "secret.delete",
    "autosave.write",
};

constexpr bool granted_names_are_distinct() {
  for (std::size_t i = 0; i < std::size(kGrantedCommands); ++i) {
    for (std::size_t j = i + 1; j < std::size(kGrantedCommands); ++j) {
      if (kGrantedCommands[i] == kGrantedCommands[j]) return false;
    }
  }
  return true;
}
static_assert(granted_names_are_distinct(), "a command is listed twice in kGrantedCommands");

// kGrantedCommands as strings, for check_command.
const std::vector<std::string>& granted_commands();

// `commands` is the list of what the page may call (granted_commands() in the
// host): a name outside it is refused as not granted, whoever asks. Then the
// caller check (window "main" on one of the application's own pages). Scope
// and open-pattern checks come after this, from the command's own arguments.
Decision check_command(const std::string& command, const std::vector<std::string>& commands,
                       const CallerInfo& caller);

// True only for orvane://localhost/... exactly: no user information, no port,
// no other host, no other scheme.
bool is_app_page(const std::string& uri);

// Lexical normalisation: "//" and "." collapse, ".." removes the component
// before it (never climbing above "/"), a trailing "/" goes. A relative path
// stays relative; "" stays "".
std::string normalize_path(const std::string& path);

// Whole-path glob match over "/"-separated components: "*" matches any run of
// characters inside one component (including none and a leading "."), "**"
// as a whole component matches any number of components (including none).
// No other character is special.
bool glob_match(const std::string& pattern, const std::string& path);

// The deny patterns, "$HOME" not yet replaced, in the order they are checked.
const std::vector<std::string>& deny_patterns();

// The file-system scope of the file commands: empty at start, grown by the
// paths the user chooses in the open and save dialogs for the rest of the
// run. Shared by every command, so every member is safe to call from any
// thread.
class FsScope {
 public:
  explicit FsScope(std::string home);

  // A path the user chose in a dialog; a folder allows everything beneath
  // it. Kept as the path the kernel reaches at this moment (resolve_path),
  // so a link chosen in the dialog allows its target, not the link's name.
  // Relative paths (no dialog returns one) are ignored.
  void allow(const std::string& path);

  // Usable when absolute and, once resolved as the kernel will (links
  // followed, ".." after them), on the allow list and matched by no deny
  // pattern: the deny list wins even over a chosen path. Deny patterns are
  // tried on the written form too, and with the home folder both as given
  // and as resolved. `resolved` receives the path to open: open it with
  // open_resolved or write_file_atomically, never by the text given.
  Decision check(const std::string& path, std::string* resolved = nullptr) const;

  const std::string& home() const { return home_; }

 private:
  bool denied(const std::string& path) const;
  std::string home_;
  std::vector<std::string> deny_;  // deny patterns with $HOME filled in, for both forms of home
  mutable std::mutex mutex_;
  std::vector<std::string> allowed_;  // resolved, guarded by mutex_
};

// The open-URL rule: "https://", any number of lower-case subdomain labels
// each followed by ".", one of `domains`, then nothing or "/" and anything.
// The whole address must match. Matched by hand (same meaning as the regex
// below) so an address of any length cannot exhaust the stack of a
// backtracking regex engine.
Decision check_open_url(const std::string& url, const std::vector<std::string>& domains);

// The same rule as ECMAScript regex text, anchored at both ends, with the
// domains escaped. A pattern that matches nothing when no domain is given.
std::string open_url_pattern(const std::vector<std::string>& domains);

}  // namespace orvane
