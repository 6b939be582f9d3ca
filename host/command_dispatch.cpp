#include "command_dispatch.h"

#include <map>
#include <string>

#include "command_call.h"
#include "commands.h"

namespace orvane {
namespace {

using CommandFunction = void (*)(const CommandCallPtr&);

// Granted commands that this host does not carry out are refused as
// unavailable; the document calls only these.
const std::map<std::string, CommandFunction>& command_functions() {
  static const std::map<std::string, CommandFunction> functions = {
      {"dialog.open", run_dialog_open},       {"dialog.save", run_dialog_save},
      {"fs.read_text_file", run_read_text_file}, {"fs.write_file", run_write_file},
      {"shell.open", run_shell_open},         {"event.listen", run_event_listen},
      {"webview.print", run_webview_print},
  };
  return functions;
}

gboolean on_command_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer data) {
  auto* host = static_cast<Host*>(data);
  const std::string command = js_string_property(message, "cmd").value_or("");
  JSCValue* args = jsc_value_is_object(message) ? jsc_value_object_get_property(message, "args") : nullptr;
  if (args && !jsc_value_is_object(args)) {
    g_object_unref(args);
    args = nullptr;
  }
  // Calls without arguments still need a value from the page's context to
  // answer with.
  auto call = std::make_shared<CommandCall>(*host, command, args ? args : message, reply);
  if (args) g_object_unref(args);

  const char* page = host->view ? webkit_web_view_get_uri(host->view) : nullptr;
  const CallerInfo caller{host->window ? kMainWindowLabel : "", page ? page : ""};
  const Decision decision = check_command(command, caller);
  if (!decision.allowed) {
    call->reject(decision.error);
    return TRUE;
  }
  const auto found = command_functions().find(command);
  if (found == command_functions().end()) {
    call->reject("Command " + command + " is not available in this application");
    return TRUE;
  }
  found->second(call);
  return TRUE;
}

}  // namespace

void connect_command_handler(Host& host, const char* handler_name) {
  const std::string signal = std::string("script-message-with-reply-received::") + handler_name;
  g_signal_connect(host.content_manager, signal.c_str(), G_CALLBACK(on_command_message), &host);
}

}  // namespace orvane
