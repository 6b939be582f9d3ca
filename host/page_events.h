// Events from the host to the page's listeners (event.listen).
#pragma once

#include <string>

#include "host_state.h"

namespace orvane {

// Delivers {event, payload} to the page's listeners of `event`; the payload
// is a string (a menu item's id).
void emit_to_page(Host& host, const std::string& event, const std::string& payload);

}  // namespace orvane
