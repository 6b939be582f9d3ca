#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "inspector_env.h"

namespace orvane {
namespace {

TEST(InspectorVariables, everyOneSetIsRemovedAndNamedOthersStay) {
  struct Case {
    const char* server;
    const char* http_server;
    std::vector<std::string> cleared;
  };
  const Case cases[] = {
      {"127.0.0.1:9339", "127.0.0.1:9340", {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER"}},
      {nullptr, "127.0.0.1:9339", {"WEBKIT_INSPECTOR_HTTP_SERVER"}},
      {"0.0.0.0:2999", nullptr, {"WEBKIT_INSPECTOR_SERVER"}},
      {"", nullptr, {"WEBKIT_INSPECTOR_SERVER"}},
      {nullptr, nullptr, {}},
  };
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  for (const Case& c : cases) {
    const std::string label = std::string(c.server ? c.server : "-") + " " + (c.http_server ? c.http_server : "-");
    unsetenv("WEBKIT_INSPECTOR_SERVER");
    unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    if (c.server) setenv("WEBKIT_INSPECTOR_SERVER", c.server, 1);
    if (c.http_server) setenv("WEBKIT_INSPECTOR_HTTP_SERVER", c.http_server, 1);
    EXPECT_EQ(clear_inspector_variables(), c.cleared) << label;
    EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_SERVER"), nullptr) << label;
    EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_HTTP_SERVER"), nullptr) << label;
    ASSERT_NE(std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), nullptr) << label;
  }
  unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
}

}  // namespace
}  // namespace orvane
