// The native menu bar, built from the menu table: own items send their id to
// the page as the "menu" event; predefined items are carried out here.
#pragma once

#include <string>

#include "host_state.h"

namespace orvane {

// Before the window exists: an empty menu bar that setup fills in.
void install_initial_menu_bar(Host& host);

bool install_menu_bar(Host& host, std::string& error);

}  // namespace orvane
