#include <gtest/gtest.h>

#include "file_rules.h"

namespace orvane {
namespace {

TEST(ExtensionGlob, matchesEveryLetterCase) {
  const struct {
    const char* extension;
    const char* expected;
  } cases[] = {
      {"json", "*.[jJ][sS][oO][nN]"},
      {".html", "*.[hH][tT][mM][lL]"},
      {"MP3", "*.[mM][pP]3"},
      {"", "*"},
      {"*", "*"},
      {"a*b", "*.[aA][*][bB]"},
  };
  for (const auto& c : cases) EXPECT_EQ(extension_glob(c.extension), c.expected) << c.extension;
}

}  // namespace
}  // namespace orvane
