#include <gtest/gtest.h>

#include <string>

#include "content_type.h"

namespace orvane {
namespace {

const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

struct Case {
  const char* path;
  std::string bytes;
  const char* expected;
};

TEST(ContentType, signatureFirstThenExtension) {
  const Case cases[] = {
      {"/index.html", "<!DOCTYPE html>", "text/html"},
      {"/native-bridge.js", "// bridge", "text/javascript"},
      {"/icon-192.png", kPng, "image/png"},
      {"/logo.html", kPng, "image/png"},                   // bytes win over the name
      {"/sitemap.xml", "<?xml version=\"1.0\"?><urlset/>", "text/xml"},
      {"/feed", "<?xml version=\"1.0\"?>", "text/xml"},     // no extension, but a signature
      {"/icon.svg", "<?xml version=\"1.0\"?><svg/>", "image/svg+xml"},  // svg by extension always
      {"/icon.SVG", "<svg/>", "image/svg+xml"},
      {"/robots.txt", "User-agent: *", "text/plain"},
      {"/data.json", "{}", "application/json"},
      {"/style.css", "body{}", "text/css"},
      {"/manifest.webmanifest", "{}", "application/manifest+json"},
      {"/LICENSE-libheif.txt", "license", "text/plain"},
      {"/libheif.wasm", std::string("\0asm\1\0\0\0", 8), "application/wasm"},
      {"/libheif.js", "var libheif=1", "text/javascript"},
      {"/page.HTML", "<p>", "text/html"},                  // extension in any case
      {"/archive.unknownext", "x", "text/html"},           // any other extension
      {"/README", "plain words", "application/octet-stream"},
      {"/dir.d/README", "plain words", "application/octet-stream"},  // dot in a folder name only
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path, c.bytes), c.expected) << c.path;
}

}  // namespace
}  // namespace orvane
