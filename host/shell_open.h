// Opening an outside address in the system browser: only addresses of the
// open pattern, and never through a shell command line.
#pragma once

#include <functional>
#include <string>

#include "host_state.h"

namespace orvane {

// `done` gets "" on success, else the reason (refused or failed to start).
void open_outside(Host& host, const std::string& url, std::function<void(const std::string& error)> done);

}  // namespace orvane
