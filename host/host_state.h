// The host's run-time objects, owned by run() and used on the main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "app_context.h"
#include "config/permissions.h"

namespace orvane {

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
  bool quitting = false;
  guint quit_timeout = 0;
};

}  // namespace orvane
