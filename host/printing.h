// Printing the page: the platform's print dialog, or in a test build with
// ORVANE_TEST_PRINT_TO set, straight to that PDF. Either way on the paper,
// in the orientation and with the margins the printout asks for, at 100 %.
#pragma once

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

// Prints the view with `layout`; the operation is kept until it ends.
void print_view(Host& host, const PrintLayout& layout);

// The view's "print" signal (window.print of a frame, which the host script
// does not replace): TRUE when handled here.
gboolean on_print_requested(WebKitWebView* view, WebKitPrintOperation* operation, gpointer host);

}  // namespace orvane
