#pragma once

namespace orvane {

// Builds and runs the application; returns once the event loop has ended.
// Every failure ends the process (status 101) instead of returning.
int run();

}  // namespace orvane
