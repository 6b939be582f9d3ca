#include <gtest/gtest.h>

#include "json_text.h"

namespace orvane {
namespace {

TEST(JsonString, escapesWhatWouldBreakTheStringOrTheScript) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"print", "\"print\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"line\nbreak\ttab\r", "\"line\\nbreak\\ttab\\r\""},
      {"\x01", "\"\\u0001\""},
      {"</script><script>", "\"\\u003c/script>\\u003cscript>\""},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
      {"');alert(1);('", "\"');alert(1);('\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace orvane
