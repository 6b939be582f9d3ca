// The native menu bar, built from the menu table: own items send their id to
// the page as the "menu" event; predefined items are carried out here.
#pragma once

#include <string>

#include "host_state.h"

namespace orvane {

bool install_menu_bar(Host& host, std::string& error);

}  // namespace orvane
