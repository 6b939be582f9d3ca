#include <gtest/gtest.h>

#include "asset_path.h"

namespace orvane {
namespace {

struct Case {
  const char* input;
  const char* expected;
};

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

TEST(DecodeTextFile, readsUtf8WhenValidAndWindows1252Otherwise) {
  const Case cases[] = {
      {"Ch,Source\n1,\xC3\x89t\xC3\xA9", "Ch,Source\n1,\xC3\x89t\xC3\xA9"},          // UTF-8 as it is
      {"\xEF\xBB\xBF" "a,\xC3\xA9", "a,\xC3\xA9"},                                  // byte-order mark dropped
      {"1,\xC9t\xE9", "1,\xC3\x89t\xC3\xA9"},                                       // "Été" in Windows-1252
      {"\x80\x93q\x94\x96", "\xE2\x82\xAC\xE2\x80\x9Cq\xE2\x80\x9D\xE2\x80\x93"},  // euro sign, curly quotes, dash
      {"\x81\x9F\xA0\xFF", "\xC2\x81\xC5\xB8\xC2\xA0\xC3\xBF"},                    // undefined byte, then Latin-1 range
      {"\xC3\xA9,\xE9", "\xC3\x83\xC2\xA9,\xC3\xA9"},                              // one stray byte decides for the whole file
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},                           // an encoded surrogate is no UTF-8
      {"\xEF\xBB\xBF\xE9", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9"},                  // a mark before no UTF-8 is text too
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_text_file(c.input), c.expected) << c.input;
  const std::string nul("a\0b", 3);
  EXPECT_EQ(decode_text_file(nul), nul);
}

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

TEST(CandidateKeys, pathThenFolderIndexThenApplicationPage) {
  EXPECT_EQ(candidate_keys("guide"), (std::vector<std::string>{"/guide", "/guide/index.html", "/index.html"}));
  EXPECT_EQ(candidate_keys("index.html"),
            (std::vector<std::string>{"/index.html", "/index.html/index.html", "/index.html"}));
}

}  // namespace
}  // namespace orvane
