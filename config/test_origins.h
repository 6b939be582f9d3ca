// Test builds only (the host calls these from host/test_hooks.cpp, which a
// release binary does not contain): a test run starts its fake AI provider
// and relay on ports chosen at run time and hands their origins to the host,
// whose security policy and page then take exactly those.
#pragma once

#include <string>
#include <string_view>

#include "app_config.h"

namespace orvane {

// "http://127.0.0.1:<port>" with a port of 1 to 65535 written without leading
// zeros, and nothing else: no path, no trailing "/", no other host.
bool is_loopback_origin(std::string_view origin);

// Replaces the AI origins of `config` and its policy together. `provider` and
// `relay` are the values a test run gave (null: not given, the compiled
// origin stays); each must be "" (none) or a loopback origin, so a test build
// can be pointed at nothing but this machine. `provider_name` and
// `relay_name` name the values in the answer. Answers what is wrong, or ""
// once applied; on a problem `config` is left as it was.
std::string override_ai_origins(AppConfig& config, const char* provider, const char* relay,
                                std::string_view provider_name, std::string_view relay_name);

// A script for the page's top frame, run before the page's own scripts, that
// tells a test build of the page its AI origins (window.__ORVANE_TEST_SETTINGS__;
// a release build of the page never reads it).
std::string test_settings_script(const PolicyOrigins& origins);

}  // namespace orvane
