// The autosaved session kept by the host in its data folder: the file it
// lives in, what the page may store there, the words a failed write is told
// in, and how the stored text reaches the next page before its scripts run.
//
// Pure logic, no GTK: host/autosave_commands.cpp does the writing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The largest autosave the host keeps. A session of 5,000 microphones is
// about 1.6 MB; anything far beyond that is not a session.
inline constexpr std::size_t kMaxAutosaveBytes = 16 * 1024 * 1024;

// The file's name in the host's data folder ($XDG_DATA_HOME/orvane, where the
// web view keeps the page's local storage). The page never names a path.
inline constexpr const char* kAutosaveFileName = "autosave.json";

// The global the host's injected script reads the stored text from (and then
// deletes) before any script of the page runs.
inline constexpr const char* kStoredAutosaveGlobal = "__ORVANE_STORED_AUTOSAVE__";

std::string autosave_file_path(const std::string& data_folder);

// Why `text` cannot be kept as the autosave, or "" when it can: it must be a
// JSON object's text (the page's session record) of at most
// kMaxAutosaveBytes.
std::string autosave_text_problem(std::string_view text);

// What the user is told about a write that failed with `error_number` (an
// errno value; 0 when unknown, then `detail` is shown).
std::string autosave_failure_reason(int error_number, const std::string& detail);

// The stored file's text as the page gets it, or nothing: a file that is
// missing, larger than kMaxAutosaveBytes or not a JSON object's text is not
// handed over (the page then falls back to its local storage).
std::optional<std::string> usable_stored_autosave(std::optional<std::string> text);

// The script that hands `text` (or null) to the host's injected script.
std::string stored_autosave_script(const std::optional<std::string>& text);

}  // namespace orvane
