// Printing the page: the platform's print dialog, or in a test build with
// ORVANE_TEST_PRINT_TO set, straight to that PDF.
#pragma once

#include "host_state.h"

namespace orvane {

void run_print_operation(Host& host, WebKitPrintOperation* operation);

// The view's "print" signal (window.print of a frame, which the host script
// does not replace): TRUE when handled here.
gboolean on_print_requested(WebKitWebView* view, WebKitPrintOperation* operation, gpointer host);

}  // namespace orvane
