#include "command_dispatch.h"

#include <string>
#include <vector>

#include "command_call.h"
#include "commands.h"
#include "gobject_ptr.h"

namespace orvane {
namespace {

using CommandFunction = void (*)(const CommandCallPtr&);

struct CommandEntry {
  const char* name;  // "group.command", as the page sends it
  CommandFunction run;
};

// Everything the page may ask of the host. The permission check takes its
// names from here, so a command is callable exactly when it has a function.
// Never add: message/ask/confirm dialogs, other file commands (remove,
// rename, copy, list, binary reads), process commands, window changes,
// serving local files by path.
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
};

constexpr bool same_name(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

constexpr bool names_are_distinct() {
  for (const CommandEntry& a : kCommands) {
    int seen = 0;
    for (const CommandEntry& b : kCommands) seen += same_name(a.name, b.name) ? 1 : 0;
    if (seen != 1) return false;
  }
  return true;
}
static_assert(names_are_distinct(), "a command is listed twice in kCommands");

const std::vector<std::string>& command_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const CommandEntry& entry : kCommands) list.emplace_back(entry.name);
    return list;
  }();
  return names;
}

CommandFunction command_function(const std::string& name) {
  for (const CommandEntry& entry : kCommands) {
    if (name == entry.name) return entry.run;
  }
  return nullptr;
}

gboolean on_command_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer data) {
  auto* host = static_cast<Host*>(data);
  const std::string command = js_string_property(message, "cmd").value_or("");
  GObjectPtr<JSCValue> args(jsc_value_is_object(message) ? jsc_value_object_get_property(message, "args") : nullptr);
  if (args && !jsc_value_is_object(args.get())) args.reset();
  // Calls without arguments still need a value from the page's context to
  // answer with.
  auto call = std::make_shared<CommandCall>(*host, command, args ? args.get() : message, reply);

  const char* page = host->view ? webkit_web_view_get_uri(host->view) : nullptr;
  const CallerInfo caller{host->window ? kMainWindowLabel : "", page ? page : ""};
  const Decision decision = check_command(command, command_names(), caller);
  if (!decision.allowed) {
    call->reject(decision.error);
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
