// Runs blocking work (file reads and writes) off the main thread.
#pragma once

#include <functional>

namespace orvane {

// `work` runs on a worker thread and must not touch GTK, WebKit or the page's
// values; `done` runs afterwards on the main thread.
void run_in_background(std::function<void()> work, std::function<void()> done);

}  // namespace orvane
