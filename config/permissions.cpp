#include "config/permissions.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "config/safe_path.h"

namespace orvane {

namespace {

// ---- File-system deny list -------------------------------------------------
// Checked in this order; "$HOME" is the user's home folder. The first two
// cover every dot folder and dot file in the home folder (shell start-up
// files, ~/.config, ~/.local, ~/.ssh, ...); the rest name the places that hold
// credentials and start-up items on the other desktop systems.
const std::vector<std::string> kDenyPatterns = {
    "$HOME/.*",
    "$HOME/.*/**",
    "$HOME/Library/LaunchAgents/**",
    "$HOME/Library/Keychains/**",
    "$HOME/Library/Application Support/**",
    "$HOME/Library/Preferences/**",
    "$HOME/Library/Cookies/**",
    "$HOME/Library/Mail/**",
    "$HOME/Library/Messages/**",
    "$HOME/Library/Safari/**",
    "$HOME/Library/Containers/**",
    "$HOME/Library/Group Containers/**",
    "$HOME/AppData/**",
    "$HOME/NTUSER.DAT*",
};

const std::string kHomeToken = "$HOME";

std::vector<std::string> split_components(const std::string& path) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// "*" inside one component; iterative with one backtrack point, so linear-ish
// and free of recursion.
bool component_match(const std::string& pat, const std::string& text) {
  std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pat.size() && pat[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

std::string replace_home(const std::string& pattern, const std::string& home) {
  if (pattern.compare(0, kHomeToken.size(), kHomeToken) != 0) return pattern;
  return home + pattern.substr(kHomeToken.size());
}

bool is_absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool is_label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// True when `labels` is a run of ([a-z0-9-]+\.)*, i.e. empty or non-empty
// labels of the allowed characters each ending in ".".
bool is_subdomain_run(const std::string& labels) {
  std::size_t len = 0;
  for (char c : labels) {
    if (c == '.') {
      if (len == 0) return false;
      len = 0;
    } else if (is_label_char(c)) {
      ++len;
    } else {
      return false;
    }
  }
  return len == 0;
}

const char* const kOpenRefused = "shell.open: the address failed the validation of the allowed open pattern";

}  // namespace

bool is_app_page(const std::string& uri) {
  // A fixed prefix ending in "/" pins the scheme and the whole authority:
  // "orvane://localhost@x/", "orvane://localhost:1/" and
  // "orvane://localhost.evil/" all differ from it before that slash.
  return uri.compare(0, std::char_traits<char>::length(kAppPagePrefix), kAppPagePrefix) == 0;
}

const std::vector<std::string>& granted_commands() {
  static const std::vector<std::string> names(std::begin(kGrantedCommands), std::end(kGrantedCommands));
  return names;
}

Decision check_command(const std::string& command, const std::vector<std::string>& commands,
                       const CallerInfo& caller) {
  if (std::find(commands.begin(), commands.end(), command) == commands.end()) {
    return {false, "Command " + command + " not allowed: it is not granted to this application"};
  }
  if (caller.window_label != kMainWindowLabel) {
    return {false, "Command " + command + " not allowed from window \"" + caller.window_label + "\""};
  }
  if (!is_app_page(caller.page_uri)) {
    return {false, "Command " + command + " not allowed from a page outside the application"};
  }
  return {true, ""};
}

std::string normalize_path(const std::string& path) {
  if (path.empty()) return path;
  const bool absolute = is_absolute(path);
  std::vector<std::string> kept;
  for (const std::string& part : split_components(path)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);  // a relative path may start above its base
      }                        // "/.." is "/"
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  if (out.empty()) out = ".";
  return out;
}

bool glob_match(const std::string& pattern, const std::string& path) {
  const std::vector<std::string> pat = split_components(pattern);
  const std::vector<std::string> txt = split_components(path);
  // Dynamic programming over (pattern component, path component): "**" can
  // swallow any number of components, so plain backtracking could go
  // exponential with several of them.
  const std::size_t np = pat.size(), nt = txt.size();
  std::vector<std::vector<char>> ok(np + 1, std::vector<char>(nt + 1, 0));
  ok[np][nt] = 1;
  for (std::size_t i = np; i-- > 0;) {
    for (std::size_t j = nt + 1; j-- > 0;) {
      if (pat[i] == "**") {
        ok[i][j] = ok[i + 1][j] || (j < nt && ok[i][j + 1]);
      } else {
        ok[i][j] = j < nt && component_match(pat[i], txt[j]) && ok[i + 1][j + 1];
      }
    }
  }
  return ok[0][0] != 0;
}

const std::vector<std::string>& deny_patterns() { return kDenyPatterns; }

FsScope::FsScope(std::string home) : home_(normalize_path(home)) {
  if (home_ == "/") home_.clear();  // "$HOME/.*" then reads "/.*", not "//.*"
  std::vector<std::string> homes = {home_};
  // A home folder that is itself a link: the paths the kernel reaches lie
  // under its target, so the patterns must name the target too.
  if (is_absolute(home_)) {
    std::string real = resolve_path(home_);
    if (real == "/") real.clear();
    if (real != home_) homes.push_back(real);
  }
  for (const std::string& base : homes) {
    for (const std::string& pattern : kDenyPatterns) deny_.push_back(replace_home(pattern, base));
  }
}

void FsScope::allow(const std::string& path) {
  if (!is_absolute(path) || path.find('\0') != std::string::npos) return;
  std::string resolved = resolve_path(path);
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(allowed_.begin(), allowed_.end(), resolved) == allowed_.end()) allowed_.push_back(std::move(resolved));
}

bool FsScope::denied(const std::string& path) const {
  for (const std::string& pattern : deny_) {
    if (glob_match(pattern, path)) return true;
  }
  return false;
}

Decision FsScope::check(const std::string& path, std::string* resolved_out) const {
  // An embedded NUL would let the checked text and the path the C library
  // opens differ ("/home/u/.bashrc\0/../docs/x" checks as "/home/u/docs/x").
  if (path.find('\0') != std::string::npos) {
    return {false, "forbidden path: the path contains a NUL character"};
  }
  if (!is_absolute(path)) {
    return {false, "forbidden path: " + path + " (only absolute paths are allowed)"};
  }
  if (path.size() > 4096) return {false, "forbidden path: the path is too long"};
  const std::string normal = normalize_path(path);
  const std::string resolved = resolve_path(path);
  const std::string named = resolved == normal ? normal : normal + " (it leads to " + resolved + ")";
  if (denied(normal) || denied(resolved)) return {false, "forbidden path: " + named};
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& allowed : allowed_) {
    const std::string folder = allowed == "/" ? allowed : allowed + "/";
    if (resolved == allowed || resolved.compare(0, folder.size(), folder) == 0) {
      if (resolved_out) *resolved_out = resolved;
      return {true, ""};
    }
  }
  return {false, "forbidden path: " + named};
}

Decision check_open_url(const std::string& url, const std::vector<std::string>& domains) {
  static const std::string kScheme = "https://";
  if (url.compare(0, kScheme.size(), kScheme) != 0) return {false, kOpenRefused};
  // Launchers take C strings: text after a NUL would be dropped unchecked.
  if (url.find('\0') != std::string::npos) return {false, kOpenRefused};
  const std::string rest = url.substr(kScheme.size());
  // The host part holds only labels, dots and a configured domain, none of
  // which contains "/", so the first "/" ends it.
  const auto slash = rest.find('/');
  const std::string host = rest.substr(0, slash);
  if (slash != std::string::npos) {
    // "/.*": "." stops at line ends.
    if (rest.find_first_of("\r\n", slash) != std::string::npos) return {false, kOpenRefused};
  }
  for (const std::string& domain : domains) {
    if (domain.empty() || host.size() < domain.size()) continue;
    if (host.compare(host.size() - domain.size(), domain.size(), domain) != 0) continue;
    if (is_subdomain_run(host.substr(0, host.size() - domain.size()))) return {true, ""};
  }
  return {false, kOpenRefused};
}

std::string open_url_pattern(const std::vector<std::string>& domains) {
  std::string alternatives;
  for (const std::string& domain : domains) {
    if (domain.empty()) continue;
    if (!alternatives.empty()) alternatives += '|';
    for (char c : domain) {
      if (std::string("\\^$.|?*+()[]{}/").find(c) != std::string::npos) alternatives += '\\';
      alternatives += c;
    }
  }
  if (alternatives.empty()) return "^(?!)$";
  return "^https://([a-z0-9-]+\\.)*(" + alternatives + ")(/.*)?$";
}

}  // namespace orvane
