/*
 * Pins the values that app_config() delivers and the policy text built from a set of origins. The
 * first test compares the finished policy in full, the second feeds the builder its own origins,
 * and the third checks the package, the window and the outside addresses. A deliberate change to
 * the configuration has to be repeated here.
 */
#include <gtest/gtest.h>

#include "app_config.h"

namespace orvane {
namespace {

TEST(ContentSecurityPolicy, compiledPolicyIsExactlyTheConfiguredText) {
  // This suite runs in a test build, which has no AI provider or relay of its
  // own (config/settings.test.json): a test run hands it those of its fake. A
  // release build takes the origins of config/settings.json, where the relay
  // is empty and left out.
  const AppConfig config = app_config();
  // Checked first because the connect-src expected below holds only while both origins are empty.
  EXPECT_EQ(config.ai_origins.ai_provider, "");
  EXPECT_EQ(config.ai_origins.ai_relay, "");
  // The comparison is exact, so the order of the directives, the spaces and the missing final
  // semicolon all count.
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; "
            "script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; "
            "style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:; "
            "img-src 'self' data: blob:; "
            "media-src 'self' blob:; "
            "connect-src 'self' orvane:; "
            "worker-src 'self' blob:; "
            "object-src 'none'; "
            "base-uri 'self'");
}

TEST(ContentSecurityPolicy, originsGoInTheirPlacesAndEmptyOnesAreLeftOut) {
  PolicyOrigins origins{"https://ai.example", "https://relay.example"};
  const std::string full = build_content_security_policy(origins);
  // The separators at both ends are part of the search, so the directive must match as a whole:
  // nothing extra in it, and the provider ahead of the relay.
  EXPECT_NE(full.find("; connect-src 'self' https://ai.example https://relay.example orvane:; "), std::string::npos)
      << full;

  origins = {"", ""};
  const std::string bare = build_content_security_policy(origins);
  EXPECT_NE(bare.find("; connect-src 'self' orvane:; "), std::string::npos) << bare;
  // An empty origin that still brought its separator would leave two spaces in a row, as in
  // "'self'  orvane:".
  EXPECT_EQ(bare.find("  "), std::string::npos) << bare;
}

TEST(AppConfig, packageAndTheOneWindow) {
  const AppConfig config = app_config();
  EXPECT_EQ(config.package.product_name, "Orvane");
  EXPECT_EQ(config.package.version, "1.0.0");
  EXPECT_EQ(config.package.description, "Orvane \u2014 3D orchestral mic plotting");
  // ASSERT ends the test here if the count is wrong, before front() could read from an empty list.
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowConfig& main = config.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "Orvane");
  EXPECT_EQ(main.url, "orvane://localhost/index.html");
  EXPECT_EQ(main.width, 1320);
  EXPECT_EQ(main.height, 860);
  EXPECT_EQ(main.min_width, 900);
  EXPECT_EQ(main.min_height, 600);
  EXPECT_TRUE(main.centered);
  EXPECT_TRUE(main.dark_theme);
  // The window icon uses the same 10, 12, 15 as its dark colour, written out separately in
  // window_icon_rgba(), so a new background does not reach the icon by itself.
  EXPECT_EQ(main.background.red, 10);
  EXPECT_EQ(main.background.green, 12);
  EXPECT_EQ(main.background.blue, 15);
  EXPECT_EQ(main.background.alpha, 255);
  // Comparing vectors checks the order and the count too, so an added domain fails here until it
  // is listed.
  EXPECT_EQ(config.open_domains, (std::vector<std::string>{"orvane.app", "orvane.com"}));
  EXPECT_EQ(config.public_site, "https://orvane.app");
}

}  // namespace
}  // namespace orvane
