#include "command_dispatch.h"

#include <iterator>
#include <string>
#include <string_view>

#include "command_call.h"
#include "commands.h"
#include "config/permissions.h"
#include "gobject_ptr.h"

namespace orvane {
namespace {

using CommandFunction = void (*)(const CommandCallPtr&);

struct CommandEntry {
  const char* name;  // "group.command", as the page sends it
  CommandFunction run;
};

// The function of each granted command (kGrantedCommands, config/permissions.h).
// The compiler checks that the two lists hold the same names, so a command is
// callable exactly when it is granted and has a function.
constexpr CommandEntry kCommands[] = {
    {"dialog.open", run_dialog_open},
    {"dialog.save", run_dialog_save},
    {"fs.read_text_file", run_read_text_file},
    {"fs.write_file", run_write_file},
    {"shell.open", run_shell_open},
    {"event.listen", run_event_listen},
    {"webview.print", run_webview_print},
    {"secret.get", run_secret_get},
    {"secret.set", run_secret_set},
    {"secret.delete", run_secret_delete},
    {"autosave.write", run_autosave_write},
};

// Each granted name has exactly one entry, and there are no others (the
// granted names are distinct, so equal counts leave no room for an extra).
constexpr bool table_matches_grants() {
  if (std::size(kCommands) != std::size(kGrantedCommands)) return false;
  for (const std::string_view granted : kGrantedCommands) {
    int seen = 0;
    for (const CommandEntry& entry : kCommands) seen += granted == entry.name ? 1 : 0;
    if (seen != 1) return false;
  }
  return true;
}
static_assert(table_matches_grants(),
              "kCommands must have one entry for each name of kGrantedCommands (config/permissions.h), and no other");

CommandFunction command_function(const std::string& name) {
  for (const CommandEntry& entry : kCommands) {
    if (name == entry.name) return entry.run;
  }
  return nullptr;
}

gboolean on_command_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer data) {
  auto* host = static_cast<Host*>(data);
  // Read whole: a name cut at a NUL could pass as a command it is not.
  const std::string command = js_string_property(message, "cmd").value_or("");
  GObjectPtr<JSCValue> args(jsc_value_is_object(message) ? jsc_value_object_get_property(message, "args") : nullptr);
  if (args && !jsc_value_is_object(args.get())) args.reset();
  // Calls without arguments still need a value from the page's context to
  // answer with.
  auto call = std::make_shared<CommandCall>(*host, command, args ? args.get() : message, reply);

  const char* page = host->view ? webkit_web_view_get_uri(host->view) : nullptr;
  const CallerInfo caller{host->window ? kMainWindowLabel : "", page ? page : ""};
  const Decision decision = check_command(command, granted_commands(), caller);
  if (!decision.allowed) {
    call->fail({error_code::kRefused, decision.error});
    return TRUE;
  }
  // Before any command looks at them: texts the C side would read shorter
  // than the page sent them (paths, addresses) are refused outright.
  if (const std::string problem = arguments_problem(args.get()); !problem.empty()) {
    call->fail({error_code::kRefused, "Command " + command + " refused: " + problem});
    return TRUE;
  }
  command_function(command)(call);
  return TRUE;
}

}  // namespace

void connect_command_handler(Host& host, const char* handler_name) {
  const std::string signal = std::string("script-message-with-reply-received::") + handler_name;
  g_signal_connect(host.content_manager, signal.c_str(), G_CALLBACK(on_command_message), &host);
}

}  // namespace orvane
