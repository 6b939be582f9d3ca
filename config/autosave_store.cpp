#include "autosave_store.h"

#include <cerrno>
#include <cstring>

#include "json_text.h"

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

std::string autosave_text_problem(std::string_view text) {
  if (text.size() > kMaxAutosaveBytes) {
    return "the session is larger than " + std::to_string(kMaxAutosaveBytes / (1024 * 1024)) + " MB";
  }
  if (!looks_like_object(text)) return "not a session record";
  return "";
}

std::string autosave_failure_reason(int error_number, const std::string& detail) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT:
      return "the disk is full";
    case EROFS:
      return "the disk is read-only";
    case EACCES:
    case EPERM:
      return "Orvane may not write to its data folder";
    case EIO:
      return "the disk reported an error";
    case 0:
      return detail.empty() ? "the write failed" : detail;
    default:
      return std::strerror(error_number);
  }
}

std::optional<std::string> usable_stored_autosave(std::optional<std::string> text) {
  if (!text || !autosave_text_problem(*text).empty()) return std::nullopt;
  return text;
}

std::string stored_autosave_script(const std::optional<std::string>& text) {
  return std::string("window.") + kStoredAutosaveGlobal + " = " + (text ? json_string(*text) : "null") + ";";
}

}  // namespace orvane
