/*
 * Checks how the host turns a request address into asset-table keys and how it turns raw bytes
 * into text. Most tests walk a table of inputs and expected results and print the input on a
 * mismatch. The test of the shared decoding table instead loads its cases from a JSON fixture
 * through a small reader, which keeps one cursor over the whole text and throws where a required
 * character is missing. A damaged fixture therefore fails the test instead of quietly shortening
 * it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "asset_path.h"

namespace orvane {
namespace {

// Both fields are C strings, so a case ends at its first zero byte and cannot test one.
struct Case {
  const char* input;
  const char* expected;
};

// The path ends at whichever of ? and # comes first, so a question mark inside the fragment
// changes nothing. An address with nothing after its host gives an empty path, not a slash. An
// input without a scheme is taken as a path already.
TEST(RequestPath, dropsSchemeHostQueryAndFragment) {
  const Case cases[] = {
      {"orvane://localhost/index.html", "/index.html"},
      {"orvane://localhost/a.html?x=1#frag", "/a.html"},
      {"orvane://localhost/a.html#frag?not-a-query", "/a.html"},
      {"orvane://localhost", ""},
      {"orvane://localhost/", "/"},
      {"orvane://localhost?x", ""},
      {"orvane://localhost/dir/", "/dir/"},
      {"/plain/path?q", "/plain/path"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_path(c.input), c.expected) << c.input;
}

// EF BF BD is U+FFFD, the replacement character. A valid prefix that is cut short gives one
// replacement as a whole (E2 82 before x), while bytes that cannot form a sequence are replaced
// one by one (ED A0 80 gives three). Literals such as "\xFF" "b" are split because the hex escape
// would otherwise take the b as a further digit.
TEST(DecodeUtf8Lossy, replacesEachInvalidSequence) {
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x8E\xBB", "\xF0\x9F\x8E\xBB"},              // 4-byte sequence kept
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},                     // never valid byte
      {"a\xC3", "a\xEF\xBF\xBD"},                             // truncated at the end
      {"\xE2\x82" "x", "\xEF\xBF\xBD" "x"},                   // truncated prefix is one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},               // overlong lead: each byte replaced
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\x80", "\xEF\xBF\xBD"},                               // lone continuation
  };
  for (const auto& c : cases) EXPECT_EQ(decode_utf8_lossy(c.input), c.expected) << c.input;
}

// The cases of tests/fixtures/text-decoding.json, which the page's decoder
// runs too (tests/unit/text-decoding.test.js).
struct DecodingCase {
  // bytes holds the raw file content, already converted from the hex in the fixture. A case that
  // leaves out unreadable expects false.
  std::string name, bytes, text, encoding;
  bool unreadable = false;
};

// Just enough JSON for that file: objects, arrays, strings, true and false.
class FixtureReader {
 public:
  // The reader owns its text, and at_ only moves forward, so one reader serves one call of
  // cases().
  explicit FixtureReader(std::string text) : s_(std::move(text)) {}

  // Each top-level key other than "cases" must have a string as its value, which is read and
  // dropped; any other kind of value throws at its first character.
  std::vector<DecodingCase> cases() {
    std::vector<DecodingCase> out;
    expect('{');
    while (true) {
      const std::string key = string();
      expect(':');
      if (key == "cases") {
        expect('[');
        while (peek() != ']') {
          out.push_back(one_case());
          // Commas are skipped where present; the closing bracket alone ends the loop.
          if (peek() == ',') ++at_;
        }
        expect(']');
      } else {
        string();
      }
      if (peek() != ',') break;
      ++at_;
    }
    expect('}');
    return out;
  }

 private:
  // Keys may come in any order, and an unknown key is dropped if its value is a string. Fields
  // that the fixture leaves out keep their defaults.
  DecodingCase one_case() {
    DecodingCase c;
    expect('{');
    while (true) {
      const std::string key = string();
      expect(':');
      // This value is a bare word, so it is picked out before string(), which would throw on the
      // missing quote.
      if (key == "unreadable") {
        c.unreadable = word();
      } else {
        std::string value = string();
        if (key == "name") c.name = value;
        else if (key == "bytes") c.bytes = from_hex(value);
        else if (key == "text") c.text = value;
        else if (key == "encoding") c.encoding = value;
      }
      if (peek() != ',') break;
      ++at_;
    }
    expect('}');
    return c;
  }

  // Moves past white space but leaves the character it returns unread. Throwing at the end of the
  // text is what stops the loops above on a truncated fixture. The cast is needed because
  // std::isspace is undefined for negative values, which UTF-8 bytes have where char is signed.
  char peek() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
    if (at_ >= s_.size()) throw std::runtime_error("fixture ends early");
    return s_[at_];
  }
  void expect(char c) {
    if (peek() != c) throw std::runtime_error(std::string("fixture: expected ") + c + " at " + std::to_string(at_));
    ++at_;
  }
  bool word() {
    // Called only to skip white space and to check for the end of the text.
    peek();
    if (s_.compare(at_, 4, "true") == 0) { at_ += 4; return true; }
    if (s_.compare(at_, 5, "false") == 0) { at_ += 5; return false; }
    throw std::runtime_error("fixture: expected true or false at " + std::to_string(at_));
  }
  // Expects the cursor just past the u and takes four characters: 00e9 gives 0xE9.
  unsigned hex4() {
    const unsigned value = std::stoul(s_.substr(at_, 4), nullptr, 16);
    at_ += 4;
    return value;
  }
  // Past the opening quote it reads s_ directly and not through peek(), since white space inside a
  // string counts. A missing closing quote makes at() throw.
  std::string string() {
    expect('"');
    std::string out;
    while (s_.at(at_) != '"') {
      const char c = s_[at_++];
      if (c != '\\') { out += c; continue; }
      const char e = s_.at(at_++);
      if (e == 'n') out += '\n';
      else if (e == 't') out += '\t';
      else if (e == 'r') out += '\r';
      else if (e == 'u') {
        unsigned code = hex4();
        // Characters above U+FFFF are written in JSON as two escapes, a high and a low surrogate,
        // and must be joined before they are encoded.
        if (code >= 0xD800 && code <= 0xDBFF && s_.compare(at_, 2, "\\u") == 0) {
          at_ += 2;
          code = 0x10000 + ((code - 0xD800) << 10) + (hex4() - 0xDC00);
        }
        append_utf8(out, static_cast<char32_t>(code));
      } else out += e;  // \" \\ \/
    }
    ++at_;
    return out;
  }
  // White space separates the bytes: "C3 A9" gives two.
  static std::string from_hex(const std::string& hex) {
    std::string out;
    std::istringstream in(hex);
    std::string pair;
    while (in >> pair) out += static_cast<char>(std::stoul(pair, nullptr, 16));
    return out;
  }

  std::string s_;
  // Offset in bytes of the next unread character.
  std::size_t at_ = 0;
};

// A file that cannot be opened gives an empty text, on which the reader throws, so a wrong fixture
// folder fails the test.
std::vector<DecodingCase> decoding_cases() {
  std::ifstream file(std::string(ORVANE_FIXTURE_DIR) + "/text-decoding.json", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return FixtureReader(text.str()).cases();
}

TEST(DecodeTextFile, readsEachCaseOfTheSharedTable) {
  const auto cases = decoding_cases();
  // Without a lower bound, a fixture with an empty case list would pass with nothing checked.
  ASSERT_GE(cases.size(), 20u);
  for (const auto& c : cases) {
    const DecodedText got = decode_text_file(c.bytes);
    EXPECT_EQ(got.text, c.text) << c.name;
    EXPECT_EQ(got.encoding, c.encoding) << c.name;
    EXPECT_EQ(got.unreadable, c.unreadable) << c.name;
  }
}

TEST(DecodeTextFile, aLongFileDecidesByCountingNotByItsFirstFault) {
  // A UTF-8 list with a stray byte every 100 rows stays UTF-8.
  std::string list, expected;
  // Ten stray bytes, after rows 99, 199 and so on up to 999, stand against 2000 valid two-byte
  // sequences. E9 would begin a three-byte sequence, but a digit or the end of the text follows
  // it, so each one gives a single replacement.
  for (int i = 0; i < 1000; ++i) {
    const std::string row = std::to_string(i) + ",Cor anglais \xC3\xA9t\xC3\xA9\n";
    list += row;
    expected += row;
    if (i % 100 == 99) {
      list += '\xE9';
      expected += "\xEF\xBF\xBD";
    }
  }
  const DecodedText got = decode_text_file(list);
  EXPECT_EQ(got.encoding, "utf-8");
  // The flag reports the replaced bytes even though the encoding was settled as UTF-8.
  EXPECT_TRUE(got.unreadable);
  EXPECT_EQ(got.text, expected);
  // Windows-1252 throughout, with one pair that happens to be valid UTF-8.
  std::string cp = "\xC3\xA9";
  // Two bytes in each row are invalid as UTF-8, a hundred in all against the one valid pair at the
  // start.
  for (int i = 0; i < 50; ++i) cp += "\xC9t\xE9\n";
  EXPECT_EQ(decode_text_file(cp).encoding, "windows-1252");
}

// Escapes must be turned into bytes before the text is read: %C3 and %A9 are each invalid alone
// and only together make one character.
TEST(PercentDecode, decodesBytesThenReadsThemAsUtf8) {
  const Case cases[] = {
      {"icon%2D192.png", "icon-192.png"},
      {"a%20b", "a b"},
      {"caf%C3%A9", "caf\xC3\xA9"},
      {"%c3%a9", "\xC3\xA9"},            // lower-case hex
      {"bad%FFbyte", "bad\xEF\xBF\xBD" "byte"},
      {"half%C3", "half\xEF\xBF\xBD"},
      {"100%", "100%"},                  // incomplete escapes stay literal
      {"%4", "%4"},
      {"%zz", "%zz"},
      {"%252F", "%2F"},                  // decoded once only
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.input), c.expected) << c.input;
}

// One slash goes from each end, so "/dir//" gives "dir/", and a path that is then empty becomes
// index.html. The result has no leading slash, which is the form that candidate_keys takes.
TEST(LookupPath, appliesTrailingSlashDecodingAndIndex) {
  const Case cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/index.html/", "index.html"},  // one trailing slash goes
      {"/dir//", "dir/"},               // only one
      {"/icon%2D192.png", "icon-192.png"},
      {"index.html", "index.html"},     // no leading slash to remove
      {"//x", "/x"},                    // one leading slash only
      // The trailing-slash step runs before decoding: an encoded slash stays.
      {"/a%2F", "a/"},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup_path(c.input), c.expected) << c.input;
}

// The order is the order in which the table is tried. Keys gain a leading slash, and repeats are
// kept: "index.html" yields /index.html both first and last.
TEST(CandidateKeys, pathThenFolderIndexThenApplicationPage) {
  EXPECT_EQ(candidate_keys("guide"), (std::vector<std::string>{"/guide", "/guide/index.html", "/index.html"}));
  EXPECT_EQ(candidate_keys("index.html"),
            (std::vector<std::string>{"/index.html", "/index.html/index.html", "/index.html"}));
}

}  // namespace
}  // namespace orvane
