// WebKit's own switches that open the page to another process: each names an
// address on which WebKit starts a remote inspector server when its web
// context is made (WEBKIT_INSPECTOR_SERVER: the inspector protocol;
// WEBKIT_INSPECTOR_HTTP_SERVER: its HTTP front end). Any local process that
// connects can then run script in the page, beside the host's bridge (files,
// keychain). A release host removes them from its environment before WebKit
// starts; a test build keeps them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace orvane {

inline constexpr std::array<const char*, 2> kInspectorVariables = {"WEBKIT_INSPECTOR_SERVER",
                                                                   "WEBKIT_INSPECTOR_HTTP_SERVER"};

// Removes every inspector variable from the process's environment and
// answers the names of those that were set (even to an empty value). Call it
// before any other thread runs: the environment is not thread-safe.
std::vector<std::string> clear_inspector_variables();

}  // namespace orvane
