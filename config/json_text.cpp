/*
 * Repairs the text to valid UTF-8 first, then copies it byte by byte, replacing what JSON or a
 * surrounding script cannot hold as it is.
 */
#include "json_text.h"

#include <cstdio>

#include "asset_path.h"

namespace orvane {

std::string json_string(std::string_view text) {
  const std::string valid = decode_utf8_lossy(text);
  std::string out = "\"";
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const auto c = static_cast<unsigned char>(valid[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Keeps a "</script>" in the text from closing the script element around it.
      case '<': out += "\\u003c"; break;
      default:
        if (c < 0x20) {
          char escaped[7];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else if (c == 0xE2 && i + 2 < valid.size() && static_cast<unsigned char>(valid[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(valid[i + 2]) == 0xA8 || static_cast<unsigned char>(valid[i + 2]) == 0xA9)) {
          // Line and paragraph separators end a line in older script parsers.
          out += static_cast<unsigned char>(valid[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          // Each separator is three bytes long; the loop's own ++i passes the last.
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace orvane
