// Everything that shapes the application is compiled in: there is no settings
// file and no command-line option. These are those values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct PackageInfo {
  std::string product_name;
  std::string version;
  std::string description;
};

struct Rgba8 {
  std::uint8_t red, green, blue, alpha;
};

struct WindowConfig {
  std::string label;
  std::string url;  // what the web view loads, on the custom scheme
  std::string title;
  int width, height;
  int min_width, min_height;
  bool centered;
  bool resizable;
  bool dark_theme;  // forced whatever the system setting
  Rgba8 background;
};

// Outside origins the page may reach; an empty origin is left out of the
// policy rather than written as an empty source. The web fonts are files of
// the page's own origin, so no font service is listed.
struct PolicyOrigins {
  std::string ai_provider;
  std::string ai_relay;
};

struct AppConfig {
  PackageInfo package;
  std::vector<WindowConfig> windows;  // exactly one: "main"
  // The AI provider and relay the page sends its requests to, and the only
  // outside origins the policy lets it reach.
  PolicyOrigins ai_origins;
  std::string content_security_policy;  // built from ai_origins
  std::vector<std::string> open_domains;  // the shell's open pattern domains
  std::string public_site;
};

inline constexpr const char* kScheme = "orvane";
inline constexpr const char* kOrigin = "orvane://localhost";
inline constexpr const char* kPageUrl = "orvane://localhost/index.html";
inline constexpr const char* kApplicationId = "app.orvane.Orvane";

std::string build_content_security_policy(const PolicyOrigins& origins);

// The origins of config/settings.json, as compiled in.
PolicyOrigins compiled_policy_origins();

// The whole compiled-in configuration.
AppConfig app_config();

}  // namespace orvane
