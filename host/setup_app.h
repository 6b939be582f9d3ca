// Runs once the window exists: replaces the menu bar with the application's
// own and routes its events to the page.
#pragma once

#include <string>

#include "host_state.h"

namespace orvane {

bool setup_app(Host& host, std::string& error);

}  // namespace orvane
