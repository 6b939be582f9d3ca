// The host's run-time objects, owned by run() and used on the main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "app_context.h"
#include "autosave.h"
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
  // Before quitting, the user is asked about what would be lost: while a
  // question is open or the page's answer awaited, `quit_asking`; the
  // question on screen (about a print on its way, or about changes not on
  // the disk); the number of the latest question to the page, whose answer
  // alone counts, and the time it has to answer.
  bool quit_asking = false;
  GtkWidget* quit_dialog = nullptr;
  bool quit_dialog_about_print = false;
  unsigned quit_question = 0;
  guint quit_check_timeout = 0;
  // The autosave kept in the data folder ($XDG_DATA_HOME/orvane): the text
  // last written there (read at start), the scripts that hand it to the next
  // page, the write running and the newest one waiting, which quitting
  // waits for.
  std::string data_folder;
  StoredAutosave stored_autosave;
  WebKitUserScriptPtr stored_autosave_script;
  WebKitUserScriptPtr host_script;
  bool autosave_running = false;
  std::unique_ptr<AutosaveJob> autosave_next;
  bool autosave_last_failed = false;  // the newest write that ended did not reach the disk
  bool quit_after_writes = false;
  bool quit_writes_given_up = false;
  guint quit_writes_timeout = 0;
};

}  // namespace orvane
