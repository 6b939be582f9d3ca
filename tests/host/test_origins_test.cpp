/*
 * Pins down which origin strings count as loopback, and what overriding the AI origins does to a
 * config. The override tests start from a config with known origins and a policy built from them,
 * apply a provider and a relay value, then look at the returned message, the stored origins and
 * the policy text. An empty message means the override was accepted; otherwise the message starts
 * with the name of the refused setting and the config stays as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "test_origins.h"

namespace orvane {
namespace {

// The port must be plain decimal from 1 to 65535, with no sign or leading zero, and must end the
// string: 65535 passes, while 65536, 08080 and a trailing slash fail.
TEST(IsLoopbackOrigin, OnlyHttpOn127001WithAPort) {
  const struct {
    const char* origin;
    bool loopback;
  } cases[] = {
      {"http://127.0.0.1:1", true},
      {"http://127.0.0.1:40000", true},
      {"http://127.0.0.1:65535", true},
      {"http://127.0.0.1:65536", false},
      {"http://127.0.0.1:99999", false},
      {"http://127.0.0.1:100000", false},
      {"http://127.0.0.1:0", false},
      {"http://127.0.0.1:08080", false},
      {"http://127.0.0.1:", false},
      {"http://127.0.0.1", false},
      {"http://127.0.0.1:8080/", false},
      {"http://127.0.0.1:8080/v1", false},
      {"http://127.0.0.1:8080 https://evil.example", false},
      {"http://127.0.0.1:8080; script-src *", false},
      {"http://127.0.0.1:+80", false},
      {"http://127.0.0.1:-1", false},
      {"http://127.0.0.1.evil.example:80", false},
      {"http://localhost:8080", false},
      {"https://127.0.0.1:8080", false},
      {"https://api.anthropic.com", false},
      {" http://127.0.0.1:8080", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_loopback_origin(c.origin), c.loopback) << c.origin;
}

// These two names must differ, since the refusal test tells by them which value was rejected.
constexpr const char* kProvider = "PROVIDER_VAR";
constexpr const char* kRelay = "RELAY_VAR";

// Fixed origins keep the expectations independent of what app_config() holds. The policy is
// rebuilt after they are set, or it would disagree with them before any override ran.
AppConfig compiled() {
  AppConfig config = app_config();
  config.ai_origins = {"https://ai.example", "https://relay.example"};
  config.content_security_policy = build_content_security_policy(config.ai_origins);
  return config;
}

TEST(OverrideAiOrigins, TheGivenOriginsReplaceTheCompiledOnesInThePolicyToo) {
  // A null value keeps the compiled origin, while an empty string clears it.
  const struct {
    const char* provider;
    const char* relay;
    const char* expected_provider;
    const char* expected_relay;
  } cases[] = {
      {"http://127.0.0.1:40001", "http://127.0.0.1:40002", "http://127.0.0.1:40001", "http://127.0.0.1:40002"},
      {"http://127.0.0.1:40001", nullptr, "http://127.0.0.1:40001", "https://relay.example"},
      {nullptr, "", "https://ai.example", ""},
      {"", "", "", ""},
      {nullptr, nullptr, "https://ai.example", "https://relay.example"},
  };
  for (const auto& c : cases) {
    AppConfig config = compiled();
    EXPECT_EQ(override_ai_origins(config, c.provider, c.relay, kProvider, kRelay), "");
    EXPECT_EQ(config.ai_origins.ai_provider, c.expected_provider);
    EXPECT_EQ(config.ai_origins.ai_relay, c.expected_relay);
    const std::string expected_connect = std::string("connect-src 'self'") +
                                         (*c.expected_provider ? " " : "") + c.expected_provider +
                                         (*c.expected_relay ? " " : "") + c.expected_relay + " orvane:;";
    EXPECT_NE(config.content_security_policy.find(expected_connect), std::string::npos)
        << config.content_security_policy;
    // Comparing the whole policy also covers the directives outside connect-src.
    EXPECT_EQ(config.content_security_policy, build_content_security_policy(config.ai_origins));
  }
}

TEST(OverrideAiOrigins, AnythingButLoopbackIsRefusedAndChangesNothing) {
  // In the second row the provider is acceptable and only the relay is not, so a half-applied
  // override would show up as a changed provider.
  const struct {
    const char* provider;
    const char* relay;
    const char* named;
  } cases[] = {
      {"https://api.anthropic.com", nullptr, kProvider},
      {"http://127.0.0.1:40001", "http://10.0.0.1:40002", kRelay},
      {"http://127.0.0.1:1; script-src *", "", kProvider},
      {"", "http://127.0.0.1:40002/", kRelay},
  };
  for (const auto& c : cases) {
    AppConfig config = compiled();
    const std::string before = config.content_security_policy;
    const std::string problem = override_ai_origins(config, c.provider, c.relay, kProvider, kRelay);
    // rfind with position 0 matches only at the start, so this is a prefix test; an empty message
    // fails it too.
    EXPECT_EQ(problem.rfind(c.named, 0), 0u) << problem;
    EXPECT_EQ(config.ai_origins.ai_provider, "https://ai.example");
    EXPECT_EQ(config.ai_origins.ai_relay, "https://relay.example");
    EXPECT_EQ(config.content_security_policy, before);
  }
}

}  // namespace
}  // namespace orvane
