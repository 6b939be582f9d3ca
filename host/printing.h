// Printing the page: the platform's print dialog, then the page on the paper,
// in the orientation and with the margins the printout asks for, at 100 %
// unless the user chose another scale. In a test build with
// ORVANE_TEST_PRINT_TO set, straight to that PDF without a dialog.
#pragma once

#include <functional>
#include <string>

#include "host_state.h"
#include "page_size.h"

namespace orvane {

// The page's own layout: paper and orientation from its @page rule, and the
// rule's margins when it gives all four as lengths.
struct PrintLayout {
  PageSizeRequest page;
  bool has_margins = false;
  PageMargins margins;
};

enum class PrintOutcome { Printed, Cancelled, Failed };

// Called once, when the print run is over: printed, cancelled in the dialog,
// or failed (with the platform's message).
using PrintDone = std::function<void(PrintOutcome, const std::string& error)>;

// Prints the view with `layout`: asks the user in the print dialog, then
// prints. One print run at a time; a second request while one is open fails.
void print_view(Host& host, const PrintLayout& layout, PrintDone done);

// The view's "print" signal (window.print of a frame, which the host script
// does not replace): handled here, through the same dialog.
gboolean on_print_requested(WebKitWebView* view, WebKitPrintOperation* operation, gpointer host);

}  // namespace orvane
