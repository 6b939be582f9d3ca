// The host's run-time objects, owned by run() and used on the main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity.h"
#include "app_context.h"
#include "autosave.h"
#include "config/permissions.h"
#include "gobject_ptr.h"

namespace orvane {

class SentPrintJob;
class PrintRun;
class QuitFlow;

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
  // Print jobs sent to a printer that has not answered yet, a run's own and
  // those of runs that ended before the printer answered.
  std::vector<std::shared_ptr<SentPrintJob>> print_jobs;
  // The folder of the session file last opened or saved, where the next
  // file dialog starts ("" until there is one).
  std::string last_session_folder;
  // The quit, from the user's request to the end (quit.h), and who hears
  // that printing or the autosave writes have ended (it does).
  QuitFlow* quit = nullptr;
  ActivityEnded activity_ended;
  // The autosave kept in the data folder ($XDG_DATA_HOME/orvane): the text
  // last written there (read at start), the scripts that hand it to the next
  // page, the write running and the newest one waiting, which quitting
  // waits for, and whether the newest write that ended failed.
  std::string data_folder;
  StoredAutosave stored_autosave;
  WebKitUserScriptPtr stored_autosave_script;
  WebKitUserScriptPtr host_script;
  bool autosave_running = false;
  std::unique_ptr<AutosaveJob> autosave_next;
  bool autosave_last_failed = false;
};

}  // namespace orvane
