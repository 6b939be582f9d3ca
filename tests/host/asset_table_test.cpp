/*
 * Checks how the host answers page requests from a table of brotli-compressed files. A fixture
 * builds a small table in memory, and serve_asset is asked for various addresses, with and without
 * a page that keep_asset decompressed beforehand; the tests compare status, resolved key, body and
 * headers. The last test instead compares the table compiled into the host with the web build
 * folder on disk, so it fails when the two were not built together.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asset_table.h"

namespace orvane {
namespace {

// Handed to each serve_asset call as the policy, so that the tests can look for exactly this text
// in the header.
const char* const kPolicy = "default-src 'self'";

std::string compress(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  // Goes in as the room in the buffer and comes back as the number of bytes written, to which the
  // buffer is then cut.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// Gives an empty string when the header is absent, so comparing with "" checks that it was not
// sent. Names are compared exactly, upper and lower case included. A header sent twice fails the
// test here, whatever its values.
std::string header(const AssetResponse& response, const std::string& name) {
  std::string value;
  int count = 0;
  for (const auto& [key, text] : response.headers) {
    if (key == name) {
      value = text;
      ++count;
    }
  }
  EXPECT_LE(count, 1) << name << " sent twice";
  return value;
}

// A small table shaped like the real one: shared blob, a folder index, an
// image, a script, and one blob that is not brotli at all.
class FixtureTable {
 public:
  // break_index spoils blob 0, which /index.html and /mic-plot.html share, so that the last
  // fallback fails too.
  explicit FixtureTable(bool break_index = false) {
    blobs_text_ = {compress(kIndex), compress("// bridge"), compress(kPng), compress("<h1>guide</h1>"),
                   "not brotli at all", compress("User-agent: *")};
    // Has to come before the loop below, which records the address and size of each string.
    if (break_index) blobs_text_[0] = "broken";
    // The blobs point into the strings, so blobs_text_ must stay unchanged from here on.
    for (const auto& text : blobs_text_)
      blobs_.push_back({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
    // The number is an index into blobs_: two pages use 0, and /broken.png uses 4, the text that
    // is not brotli. The keys are in ascending order, as the test of the embedded table demands of
    // the real one.
    entries_ = {
        {"/broken.png", 4},        {"/guide/index.html", 3}, {"/icon-192.png", 2}, {"/index.html", 0},
        {"/mic-plot.html", 0},     {"/native-bridge.js", 1}, {"/robots.txt", 5},
    };
    // These are plain pointers into the vectors above. The fixture must outlive what is done with
    // table(), and a copy of it would still point into the first object.
    table_ = {entries_.data(), entries_.size(), blobs_.data(), blobs_.size()};
  }
  const AssetTable& table() const { return table_; }

  static constexpr const char* kIndex = "<!DOCTYPE html><title>Orvane</title>";
  // The length is given because the bytes include zeros: without it the string would end after the
  // first 8 of its 16 bytes.
  inline static const std::string kPng{"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16};

 private:
  std::vector<std::string> blobs_text_;
  std::vector<AssetBlob> blobs_;
  std::vector<AssetEntry> entries_;
  AssetTable table_{};
};

TEST(ServeAsset, applicationPageForRootIndexAndUnknownPaths) {
  const FixtureTable fixture;
  const char* uris[] = {
      "orvane://localhost",                        // the scheme's root
      "orvane://localhost/",
      "orvane://localhost/index.html",
      "orvane://localhost/index.html/",            // one trailing slash
      "orvane://localhost/index.html?x=1#view=z",  // query and fragment
      "orvane://localhost/sw.js",                  // not in the table
      "orvane://localhost/guide/intro.html",
      "orvane://localhost/img/photo.jpg",
      "orvane://localhost/broken.png",             // a blob that does not decompress counts as absent
  };
  for (const char* uri : uris) {
    const AssetResponse response = serve_asset(fixture.table(), uri, kPolicy);
    EXPECT_EQ(response.status, 200) << uri;
    EXPECT_EQ(response.body, FixtureTable::kIndex) << uri;
    EXPECT_EQ(response.resolved_key, "/index.html") << uri;
    // The type follows the key that answered, not the address: /img/photo.jpg must not be labelled
    // an image when the body is HTML.
    EXPECT_EQ(response.content_type, "text/html") << uri;
    EXPECT_EQ(header(response, "Content-Type"), "text/html") << uri;
    EXPECT_EQ(header(response, "Content-Security-Policy"), kPolicy) << uri;
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "orvane://localhost") << uri;
  }
}

// /guide has no entry under its own name, so its second candidate, /guide/index.html, answers. The
// policy goes with the HTML type, whichever route led to the page.
TEST(ServeAsset, eachEntryWithItsTypeAndPolicyOnlyOnHtml) {
  const FixtureTable fixture;
  const struct {
    const char* uri;
    const char* key;
    const char* type;
    bool policy;
  } cases[] = {
      {"orvane://localhost/native-bridge.js", "/native-bridge.js", "text/javascript", false},
      {"orvane://localhost/icon%2D192.png", "/icon-192.png", "image/png", false},
      {"orvane://localhost/robots.txt", "/robots.txt", "text/plain", false},
      {"orvane://localhost/guide", "/guide/index.html", "text/html", true},   // a folder's index
      {"orvane://localhost/guide/", "/guide/index.html", "text/html", true},
      {"orvane://localhost/mic-plot.html", "/mic-plot.html", "text/html", true},
      {"orvane://localhost/Index.html", "/index.html", "text/html", true},     // keys are case-sensitive: fallback
  };
  for (const auto& c : cases) {
    const AssetResponse response = serve_asset(fixture.table(), c.uri, kPolicy);
    EXPECT_EQ(response.status, 200) << c.uri;
    EXPECT_EQ(response.resolved_key, c.key) << c.uri;
    EXPECT_EQ(header(response, "Content-Type"), c.type) << c.uri;
    // The empty string stands for a header that was not sent.
    EXPECT_EQ(header(response, "Content-Security-Policy"), c.policy ? kPolicy : "") << c.uri;
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "orvane://localhost") << c.uri;
  }
}

// Both keys lead to blob 0, though each is resolved under its own name.
TEST(ServeAsset, sharedBlobGivesIdenticalBytes) {
  const FixtureTable fixture;
  EXPECT_EQ(serve_asset(fixture.table(), "orvane://localhost/mic-plot.html", kPolicy).body,
            serve_asset(fixture.table(), "orvane://localhost/index.html", kPolicy).body);
}

// The kept page answers every address its blob answers (the shared blob and
// the fallback included) from the kept bytes, and nothing else.
TEST(ServeAsset, keptPageAnswersFromItsBytes) {
  const FixtureTable fixture;
  // serve_asset receives this by pointer below. The page is recognised by its blob and not by its
  // key, which is why /mic-plot.html gets the kept bytes as well.
  KeptAsset kept = keep_asset(fixture.table(), "/index.html");
  // A null blob means that nothing was kept, and the cases below would then prove nothing.
  ASSERT_NE(kept.blob, nullptr);
  EXPECT_EQ(kept.bytes, FixtureTable::kIndex);
  kept.bytes = "<!DOCTYPE html><title>kept</title>";  // tells the kept bytes from a fresh decompression
  const struct {
    const char* uri;
    const char* body;
    bool policy;
  } cases[] = {
      {"orvane://localhost/", "<!DOCTYPE html><title>kept</title>", true},
      {"orvane://localhost/mic-plot.html", "<!DOCTYPE html><title>kept</title>", true},
      {"orvane://localhost/no/such/page", "<!DOCTYPE html><title>kept</title>", true},
      {"orvane://localhost/guide/", "<h1>guide</h1>", true},
      {"orvane://localhost/native-bridge.js", "// bridge", false},
  };
  for (const auto& c : cases) {
    // /guide/ and the script have blobs of their own, so they must still be decompressed from the
    // table.
    const AssetResponse response = serve_asset(fixture.table(), c.uri, kPolicy, &kept);
    EXPECT_EQ(response.status, 200) << c.uri;
    EXPECT_EQ(response.body, c.body) << c.uri;
    EXPECT_EQ(header(response, "Content-Security-Policy"), c.policy ? kPolicy : "") << c.uri;
  }
}

// A null blob is the sign of nothing kept, whether the key is unknown or its blob does not
// decompress. The last line shows that one bad blob leaves the others usable.
TEST(KeepAsset, nothingKeptForAMissingOrUnreadableBlob) {
  const FixtureTable fixture(/*break_index=*/true);
  EXPECT_EQ(keep_asset(fixture.table(), "/index.html").blob, nullptr);
  EXPECT_EQ(keep_asset(fixture.table(), "/nothing-here").blob, nullptr);
  EXPECT_EQ(keep_asset(fixture.table(), "/broken.png").blob, nullptr);
  EXPECT_EQ(keep_asset(fixture.table(), "/robots.txt").bytes, "User-agent: *");
}

// With blob 0 spoiled, the final candidate fails as well and no page is left to serve. The answer
// is then plain text without a policy, and it names the path that was asked for.
TEST(ServeAsset, unreadableApplicationPageAnswers500AsPlainText) {
  const FixtureTable fixture(/*break_index=*/true);
  const AssetResponse response = serve_asset(fixture.table(), "orvane://localhost/nothing-here", kPolicy);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.content_type, "text/plain");
  EXPECT_EQ(header(response, "Content-Type"), "text/plain");
  EXPECT_EQ(header(response, "Content-Security-Policy"), "");
  EXPECT_NE(response.body.find("/nothing-here"), std::string::npos) << response.body;
  // Entries that do decompress are still served.
  EXPECT_EQ(serve_asset(fixture.table(), "orvane://localhost/robots.txt", kPolicy).status, 200);
}

// The compressed stream must end exactly at the last byte given: one byte less, extra bytes after
// it, or no bytes at all are each refused.
TEST(BrotliDecompress, rejectsTruncatedAndTrailingBytes) {
  const std::string packed = compress(std::string(5000, 'a') + "end");
  const auto* data = reinterpret_cast<const unsigned char*>(packed.data());
  ASSERT_TRUE(brotli_decompress(data, packed.size()));
  // 5000 letters and the 3 of "end".
  EXPECT_EQ(brotli_decompress(data, packed.size())->size(), 5003u);
  EXPECT_FALSE(brotli_decompress(data, packed.size() - 1));
  const std::string trailing = packed + "junk";
  EXPECT_FALSE(brotli_decompress(reinterpret_cast<const unsigned char*>(trailing.data()), trailing.size()));
  EXPECT_FALSE(brotli_decompress(data, 0));
}

// The table compiled into the host holds every file of the web build, byte
// for byte, with identical files stored once.
TEST(EmbeddedAssetTable, holdsEveryFileOfTheWebBuild) {
  namespace fs = std::filesystem;
  const AssetTable& table = embedded_asset_table();
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(ORVANE_WEB_DIR)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // Turns a file's place under the web folder into its key: img/a.png becomes /img/a.png, with
    // forward slashes on each platform.
    const std::string key = "/" + fs::relative(entry.path(), ORVANE_WEB_DIR).generic_string();
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const AssetBlob* blob = table.find(key);
    // Stops the test here, since the blob is dereferenced next.
    ASSERT_NE(blob, nullptr) << key;
    const auto bytes = brotli_decompress(blob->data, blob->size);
    ASSERT_TRUE(bytes) << key;
    // A plain comparison: a diff of two large pages would take minutes.
    EXPECT_TRUE(*bytes == text.str()) << key << " differs from the web build (rebuild the host)";
  }
  // Each file was found above, so an equal count means that the table holds no entry for a file
  // that has left the build.
  EXPECT_EQ(table.entry_count, files);
  // Strictly ascending order also rules out the same key appearing twice.
  for (std::size_t i = 1; i < table.entry_count; ++i)
    EXPECT_LT(std::string(table.entries[i - 1].key), std::string(table.entries[i].key)) << "entries must be sorted";
  ASSERT_NE(table.find("/mic-plot.html"), nullptr);
  // Compares addresses: equal content in two separate blobs would fail.
  EXPECT_EQ(table.find("/mic-plot.html"), table.find("/index.html")) << "the two pages must share one blob";
}

}  // namespace
}  // namespace orvane
