// shell.open, event.listen and webview.print.
#include <gtk/gtk.h>

#include "commands.h"
#include "gobject_ptr.h"
#include "host_state.h"
#include "printing.h"
#include "shell_open.h"

namespace orvane {
namespace {

gboolean print_when_idle(gpointer data) {
  auto* host = static_cast<Host*>(data);
  if (!host->view) return G_SOURCE_REMOVE;
  const GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(host->view));
  run_print_operation(*host, operation.get());
  return G_SOURCE_REMOVE;
}

}  // namespace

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
  // Answer first: the print dialog runs a loop of its own, and the page's
  // promise should not wait for the user.
  call->resolve_null();
  g_idle_add(print_when_idle, &call->host());
}

}  // namespace orvane
