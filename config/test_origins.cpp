/*
 * Swaps the AI origins in a config for ones on this machine and writes the script that tells the
 * page about them. Each given value has to be empty or pass is_loopback_origin, and the policy is
 * rebuilt from the accepted pair, so the two stay in step.
 */
#include "test_origins.h"

#include "json_text.h"

namespace orvane {

bool is_loopback_origin(std::string_view origin) {
  constexpr std::string_view kPrefix = "http://127.0.0.1:";
  if (origin.substr(0, kPrefix.size()) != kPrefix) return false;
  const std::string_view port = origin.substr(kPrefix.size());
  // "0" and "080" fail here on their first digit. Five digits at most keep `value` far from
  // overflow, and "65536" falls at the last comparison.
  if (port.empty() || port.size() > 5 || port[0] == '0') return false;
  long value = 0;
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 65535;
}

std::string override_ai_origins(AppConfig& config, const char* provider, const char* relay,
                                std::string_view provider_name, std::string_view relay_name) {
  // Changes go into a copy, so a bad relay after a good provider leaves `config` untouched.
  PolicyOrigins origins = config.ai_origins;
  const struct {
    const char* given;
    std::string_view name;
    std::string* target;
  } values[] = {{provider, provider_name, &origins.ai_provider}, {relay, relay_name, &origins.ai_relay}};
  for (const auto& value : values) {
    if (!value.given) continue;
    const std::string_view given = value.given;
    if (!given.empty() && !is_loopback_origin(given)) {
      return std::string(value.name) + " must be empty or http://127.0.0.1:<port>, not \"" + std::string(given) + "\"";
    }
    *value.target = std::string(given);
  }
  config.ai_origins = origins;
  config.content_security_policy = build_content_security_policy(origins);
  return "";
}

std::string test_settings_script(const PolicyOrigins& origins) {
  return "Object.defineProperty(window, '__ORVANE_TEST_SETTINGS__', {value: Object.freeze({aiProviderOrigin: " +
         json_string(origins.ai_provider) + ", aiRelayOrigin: " + json_string(origins.ai_relay) + "})});";
}

}  // namespace orvane
