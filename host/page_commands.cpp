// shell.open, event.listen and webview.print.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "commands.h"
#include "gobject_ptr.h"
#include "host_state.h"
#include "printing.h"
#include "shell_open.h"

namespace orvane {

void run_shell_open(const CommandCallPtr& call) {
  const auto url = call->string_arg("url");
  if (!url) {
    call->reject("Command shell.open needs an address");
    return;
  }
  open_outside(call->host(), *url, [call](const std::string& error) {
    if (error.empty()) call->resolve_null();
    else call->reject(error);
  });
}

void run_event_listen(const CommandCallPtr& call) {
  // The page keeps its listeners itself; the host only grants the listening.
  call->resolve_null();
}

void run_webview_print(const CommandCallPtr& call) {
  // The value of the printout's "@page { size: ... }", when it has one: the
  // paper and orientation to print on. Anything else prints on the default.
  PrintRequest request;
  PrintLayout& layout = request.layout;
  const std::string size = call->string_arg("pageSize").value_or("");
  layout.page = size.size() <= 200 ? page_size_request(size) : PageSizeRequest{};
  if (!layout.page.valid) layout.page = PageSizeRequest{};
  // Its margins, top, right, bottom, left: used only when all four are lengths.
  const auto margins = call->array_arg("pageMargins", 5);
  double mm[4] = {0, 0, 0, 0};
  layout.has_margins = margins.size() == 4;
  for (std::size_t i = 0; i < margins.size() && layout.has_margins; ++i) {
    const std::string text = jsc_value_is_string(margins[i].get()) ? js_string_bytes(margins[i].get()) : "";
    layout.has_margins = text.size() <= 40 && page_margin_mm(text, mm[i]);
  }
  if (layout.has_margins) layout.margins = PageMargins{mm[0], mm[1], mm[2], mm[3]};
  // The page's name for the printout, which Print to File proposes.
  const std::string name = call->string_arg("printName").value_or("");
  request.name = name.size() <= 400 ? name : "";
  // The page's promise settles when the print run is over, however long the
  // user stays in the dialog: the page keeps what it prints until then. A
  // failure carries a code the page chooses its words by.
  print_view(call->host(), request, [call](PrintOutcome outcome, const HostError& error) {
    if (outcome == PrintOutcome::Failed) call->fail(error);
    else call->resolve_string(outcome == PrintOutcome::Printed ? "printed" : "cancelled");
  });
}

}  // namespace orvane
