// The one window, "main", and the view inside it.
#pragma once

#include <string>

#include "host_state.h"

namespace orvane {

bool create_main_window(Host& host, std::string& error);

// Puts a fresh view into the window (WebDriver asks for one it controls) and
// loads the page in it.
WebKitWebView* replace_web_view(Host& host, bool controlled_by_automation);

}  // namespace orvane
