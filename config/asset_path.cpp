/*
 * Turns request addresses into asset keys, and bytes of uncertain encoding into valid UTF-8. An
 * address goes through request_path, lookup_path and candidate_keys in that order, with
 * percent-decoding inside the second step. File bytes go to decode_text_file, which obeys a
 * byte-order mark if there is one and otherwise counts good and bad sequences to choose between
 * UTF-8 and Windows-1252. Both routes rely on valid_sequence to judge UTF-8, and no state is kept
 * between calls.
 */
#include "asset_path.h"

namespace orvane {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at `at`, or 0 with `consumed` set to the
// length of the invalid prefix to replace by one U+FFFD.
std::size_t valid_sequence(std::string_view s, std::size_t at, std::size_t& consumed) {
  const auto lead = static_cast<unsigned char>(s[at]);
  consumed = 1;
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // consumed grows with each accepted byte, so a cut-off character is replaced as one unit: E2 82
  // at the end of the text returns 0 with consumed 2. In F0 80 the second byte is below 0x90, so
  // consumed stays 1 and the 80 is judged again on its own. It is at least 1, which keeps the
  // callers' loops moving.
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= s.size()) return 0;
    const auto byte = static_cast<unsigned char>(s[at + i]);
    const bool ok = i == 1 ? (byte >= low && byte <= high) : is_continuation(byte);
    if (!ok) return 0;
    consumed = i + 1;
  }
  return length;
}

}  // namespace

std::string request_path(std::string_view uri) {
  std::string_view rest = uri;
  if (const auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    rest.remove_prefix(scheme_end + 3);
    const auto path_start = rest.find_first_of("/?#");
    // An address with nothing after its host leaves an empty path, which lookup_path turns into
    // the index page. Text without "://" skips this block and is taken as a path from its first
    // character.
    rest.remove_prefix(path_start == std::string_view::npos ? rest.size() : path_start);
  }
  const auto cut = rest.find_first_of("?#");
  return std::string(rest.substr(0, cut));
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t length = valid_sequence(bytes, at, consumed);
    if (length) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out += kReplacement;
      at += consumed;
    }
  }
  return out;
}

namespace {

// Windows-1252's characters for the bytes 0x80-0x9F; the five bytes it leaves
// undefined stand for the control character of the same number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};


std::string decode_cp1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Outside 0x80-0x9F the byte's number is already its Unicode number: E9 becomes U+00E9,
    // written as C3 A9. Byte 80 goes through the table and becomes U+20AC.
    append_utf8(out, byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : static_cast<char32_t>(byte));
  }
  return out;
}

// UTF-16 after its mark. A lead surrogate without its trail, a trail without
// its lead, and an odd last byte (with a lead surrogate before it, the two
// together) each become one U+FFFD.
DecodedText decode_utf16(std::string_view body, bool big_endian) {
  DecodedText result;
  result.encoding = big_endian ? "utf-16be" : "utf-16le";
  std::string& out = result.text;
  out.reserve(body.size() + body.size() / 2);
  const auto unit_at = [&](std::size_t at) -> char32_t {
    const auto a = static_cast<unsigned char>(body[at]);
    const auto b = static_cast<unsigned char>(body[at + 1]);
    return big_endian ? (a << 8) | b : (b << 8) | a;
  };
  const auto bad = [&] {
    out += kReplacement;
    result.unreadable = true;
  };
  std::size_t at = 0;
  while (at + 1 < body.size()) {
    const char32_t unit = unit_at(at);
    at += 2;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // Returning here lets a final lead surrogate, with or without one odd byte after it, give a
      // single U+FFFD. Falling through to the check after the loop would add a second one for the
      // odd byte.
      if (at + 1 >= body.size()) {
        bad();
        return result;
      }
      const char32_t next = unit_at(at);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // Each surrogate carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        at += 2;
      } else {
        bad();  // the next unit is read on its own
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      bad();
    } else {
      append_utf8(out, unit);
    }
  }
  if (at < body.size()) bad();
  return result;
}

}  // namespace

DecodedText decode_text_file(std::string_view bytes) {
  if (bytes.substr(0, 2) == "\xFF\xFE") return decode_utf16(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return decode_utf16(bytes.substr(2), true);
  const bool marked = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  std::string_view body = marked ? bytes.substr(3) : bytes;
  std::size_t multibyte = 0, invalid = 0, at = 0;
  while (at < body.size()) {
    std::size_t consumed = 0;
    const std::size_t length = valid_sequence(body, at, consumed);
    // Plain ASCII counts for neither side, since it reads the same in both encodings.
    if (length > 1) ++multibyte;
    if (!length) ++invalid;
    at += length ? length : consumed;
  }
  DecodedText result;
  // "caf" followed by E9 has one invalid sequence and no multi-byte one, so it is read as
  // Windows-1252. One valid and one invalid sequence are a tie, which stays UTF-8. A file with the
  // UTF-8 mark never gets here, however many bytes are bad.
  if (!marked && invalid && (!multibyte || invalid > multibyte)) {
    result.encoding = "windows-1252";
    result.text = decode_cp1252(body);
    return result;
  }
  result.encoding = "utf-8";
  result.unreadable = invalid > 0;
  result.text = invalid ? decode_utf8_lossy(body) : std::string(body);
  return result;
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "%4" at the end is copied as it stands. "%41" gives
    // 4 * 16 + 1 = 65, the letter A.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  // UTF-8 is checked after all escapes are joined, because one character may be spread over
  // several of them, as in "%C3%A9".
  return decode_utf8_lossy(bytes);
}

std::string lookup_path(std::string_view path) {
  // Done before decoding, so an escaped "%2F" at the end does not count as the trailing slash.
  // "/docs/" becomes "docs", and "/" becomes "index.html".
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::vector<std::string> candidate_keys(std::string_view lookup) {
  const std::string key = "/" + std::string(lookup);
  // "docs" gives "/docs", "/docs/index.html" and "/index.html". The order matters, since the
  // caller stops at the first key it can serve.
  return {key, key + "/index.html", "/index.html"};
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC. The code is not checked here, so
    // callers must not pass surrogates or values above 0x10FFFF.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace orvane
