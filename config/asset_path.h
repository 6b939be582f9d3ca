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

// Appends the UTF-8 bytes of the character `code` to `out`.
void append_utf8(std::string& out, char32_t code);

// The text of a file the user chose, how it was read, and whether some of
// its bytes could not be read (each such place is U+FFFD in the text).
struct DecodedText {
  std::string text;      // UTF-8
  std::string encoding;  // "utf-8", "utf-16le", "utf-16be" or "windows-1252"
  bool unreadable = false;
};

// Reads a file's bytes by the one rule the page follows too
// (web/base/text-file.js; both run tests/fixtures/text-decoding.json):
// - a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian) means
//   UTF-16, as spreadsheet programs write "Unicode text";
// - a UTF-8 byte-order mark means UTF-8;
// - otherwise the bytes are UTF-8 when they are, and also when a few bytes
//   are not but valid multi-byte sequences are at least as many as invalid
//   ones (a stray byte, a last character cut off);
// - bytes with no valid multi-byte sequence, or more invalid sequences than
//   valid multi-byte ones, come from a program that saves in the Windows
//   code page (as a common spreadsheet program's "CSV" does): Windows-1252.
// The mark is dropped. What cannot be read (an invalid UTF-8 sequence, a lone
// surrogate or an odd last byte of UTF-16) becomes one U+FFFD each, as a
// browser's decoder makes it, and sets `unreadable`.
DecodedText decode_text_file(std::string_view bytes);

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
