/*
 * Maps errno values to the fixed error codes and carries an error as text: a marker, then a JSON
 * object with code and message. The reader is no general JSON parser: it accepts only the key
 * order and spacing the writer produces, so the two must change together. Neither keeps any state
 * between calls.
 */
#include "host_error.h"

#include <cerrno>

#include "asset_path.h"
#include "json_text.h"

namespace orvane {
namespace {

constexpr std::string_view kMarker = "orvane-error:";

// Reads the JSON string literal starting at text[at] (a quote), as
// json_string writes it; advances `at` past it.
std::optional<std::string> read_string(std::string_view text, std::size_t& at) {
  if (at >= text.size() || text[at] != '"') return std::nullopt;
  std::string out;
  for (++at; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      ++at;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++at >= text.size()) return std::nullopt;
    switch (text[at]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        if (at + 4 >= text.size()) return std::nullopt;
        const unsigned long code = std::stoul(std::string(text.substr(at + 1, 4)), nullptr, 16);
        at += 4;
        append_utf8(out, static_cast<char32_t>(code));
        break;
      }
      // An escaped quote or backslash stands for itself.
      default: out += text[at];
    }
  }
  // The text ended before a closing quote.
  return std::nullopt;
}

}  // namespace

const char* code_for_errno(int error_number) {
  switch (error_number) {
    case ENOENT: return error_code::kNotFound;
    case ENOTDIR: return error_code::kNotAFolder;
    case EACCES:
    case EPERM: return error_code::kNoPermission;
    case EROFS: return error_code::kReadOnly;
    case ENOSPC:
    case EDQUOT: return error_code::kNoSpace;
    case EISDIR: return error_code::kNotAFile;
    case EFBIG: return error_code::kTooLarge;
    default: return error_code::kFailed;
  }
}

std::string coded_error_text(const HostError& error) {
  return std::string(kMarker) + "{\"code\":" + json_string(error.code) + ",\"message\":" + json_string(error.message) + "}";
}

std::optional<HostError> read_coded_error(std::string_view text) {
  if (text.substr(0, kMarker.size()) != kMarker) return std::nullopt;
  const std::string_view body = text.substr(kMarker.size());
  const std::string_view code_key = "{\"code\":";
  if (body.substr(0, code_key.size()) != code_key) return std::nullopt;
  std::size_t at = code_key.size();
  auto code = read_string(body, at);
  const std::string_view message_key = ",\"message\":";
  if (!code || body.substr(at, message_key.size()) != message_key) return std::nullopt;
  at += message_key.size();
  auto message = read_string(body, at);
  // Nothing may follow the closing brace: text appended to the rejection makes the whole read
  // fail.
  if (!message || body.substr(at) != "}") return std::nullopt;
  return HostError{*code, *message};
}

}  // namespace orvane
