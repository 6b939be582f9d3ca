// Turning a request address of the custom scheme into asset-table keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The part of a request address after scheme and host, cut at the first "?"
// or "#" ("orvane://localhost/a.html?x#y" -> "/a.html").
std::string request_path(std::string_view uri);

// Bytes as UTF-8, each invalid sequence (its longest invalid prefix) replaced
// by U+FFFD, the way a lossy UTF-8 decoder does it.
std::string decode_utf8_lossy(std::string_view bytes);

// The text of a file the user chose: bytes that are valid UTF-8 are the text
// (a leading byte-order mark dropped); otherwise the file was written in the
// Windows code page (as spreadsheet programs' CSV often is) and every byte is
// read as Windows-1252. The page decodes the files it reads
// itself by the same rule (web/base/text-file.js).
std::string decode_text_file(std::string_view bytes);

// Percent-decodes to bytes (a "%" not followed by two hex digits stays as it
// is), then reads those bytes as lossy UTF-8.
std::string percent_decode(std::string_view text);

// The lookup path of a request path: one trailing "/" removed, decoded, the
// leading "/" removed, "index.html" when nothing is left.
std::string lookup_path(std::string_view path);

// The keys to try in order: the path itself, the folder's index page, then
// the application page, which answers every unknown path.
std::vector<std::string> candidate_keys(std::string_view lookup);

}  // namespace orvane
