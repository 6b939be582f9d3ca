#include "app_config.h"

#include "orvane_settings.h"

namespace orvane {
namespace {

struct Directive {
  const char* name;
  std::vector<std::string> sources;
};

std::string join_policy(const std::vector<Directive>& directives) {
  std::string text;
  for (const auto& directive : directives) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const auto& source : directive.sources) {
      if (source.empty()) continue;
      text += ' ';
      text += source;
    }
  }
  return text;
}

}  // namespace

std::string build_content_security_policy(const PolicyOrigins& origins) {
  // Commands reach the host through WebKit's script message handler, which is
  // not a network request, so this host has no local http origin to list. The
  // scheme itself stays listed so fetches of the page's own files keep working
  // should 'self' ever be narrowed.
  const std::string command_scheme = std::string(kScheme) + ":";
  return join_policy({
      {"default-src", {"'self'"}},
      // WebAssembly for the HEIC decoder (libheif.wasm, served from the asset
      // table); it allows compiling wasm modules, not eval of script text.
      {"script-src", {"'self'", "'unsafe-inline'", "'wasm-unsafe-eval'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"font-src", {"'self'", "data:"}},
      {"img-src", {"'self'", "data:", "blob:"}},
      {"media-src", {"'self'", "blob:"}},
      {"connect-src", {"'self'", origins.ai_provider, origins.ai_relay, command_scheme}},
      {"worker-src", {"'self'", "blob:"}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'self'"}},
  });
}

PolicyOrigins compiled_policy_origins() {
  return {settings::kAiProviderOrigin, settings::kAiRelayOrigin};
}

AppConfig app_config() {
  AppConfig config;
  config.package = {"Orvane", "1.0.0", "Orvane \u2014 3D orchestral mic plotting"};
  WindowConfig main;
  main.label = "main";
  main.url = kPageUrl;
  main.title = "Orvane";
  main.width = 1320;
  main.height = 860;
  main.min_width = 900;
  main.min_height = 600;
  main.centered = true;
  main.resizable = true;
  main.dark_theme = true;
  main.background = {10, 12, 15, 255};
  config.windows.push_back(main);
  config.ai_origins = compiled_policy_origins();
  config.content_security_policy = build_content_security_policy(config.ai_origins);
  for (const char* const* domain = settings::kOpenDomains; *domain; ++domain) config.open_domains.emplace_back(*domain);
  config.public_site = settings::kPublicSite;
  return config;
}

}  // namespace orvane
