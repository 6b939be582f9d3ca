// The host's run-time objects, owned by run() and used on the main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "app_context.h"
#include "config/permissions.h"
#include "gobject_ptr.h"

namespace orvane {

class PrintRun;

struct Host {
  AppContext context;
  std::unique_ptr<FsScope> fs_scope;
  GtkApplication* app = nullptr;
  GMenu* menubar = nullptr;     // the application's menu bar model
  GtkWindow* window = nullptr;  // "main"
  WebKitWebView* view = nullptr;
  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content_manager = nullptr;
  std::string setup_error;  // why the window could not be set up
  // The print run in progress (dialog open or pages being printed), its one
  // owner, and the printer the user chose last, offered again by the next
  // dialog.
  std::shared_ptr<PrintRun> print_run;
  GObjectPtr<GtkPrintSettings> last_print_choice;
  // The folder of the session file last opened or saved, where the next
  // file dialog starts ("" until there is one).
  std::string last_session_folder;
  bool quitting = false;
  guint quit_timeout = 0;
  // The autosave kept in the data folder ($XDG_DATA_HOME/orvane): the text
  // last written there (read at start), the scripts that hand it to the next
  // page, and the writes not yet finished, which quitting waits for.
  std::string data_folder;
  std::optional<std::string> stored_autosave;
  WebKitUserScriptPtr stored_autosave_script;
  WebKitUserScriptPtr host_script;
  unsigned autosave_writes_pending = 0;
  bool quit_after_writes = false;
  guint quit_writes_timeout = 0;
};

}  // namespace orvane
