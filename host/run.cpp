#include "run.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>

#include "app_context.h"
#include "fatal.h"
#include "gobject_ptr.h"
#include "host_state.h"
#include "inspector_env.h"
#include "main_window.h"
#include "menu_bar.h"
#include "printing.h"
#include "quit.h"
#include "setup_app.h"
#include "test_hooks.h"
#include "web_setup.h"

namespace orvane {
namespace {

void on_activate(GApplication*, gpointer data) {
  auto* host = static_cast<Host*>(data);
  if (host->window) {
    // A second start of the application lands here: show the one window.
    gtk_window_present(host->window);
    return;
  }
  std::string error;
  install_initial_menu_bar(*host);
  if (!create_main_window(*host, error) || !setup_app(*host, error)) {
    // Stop the loop; run() reports the failure once the loop has ended.
    host->setup_error = error.empty() ? "unknown error" : error;
    if (host->window) gtk_widget_destroy(GTK_WIDGET(host->window));
    host->window = nullptr;
    host->view = nullptr;
    g_application_quit(G_APPLICATION(host->app));
  }
}

gboolean on_terminate_signal(gpointer data) {
  // The session is ending (logout, kill): nobody is there to answer a
  // question, so the quit goes on at once.
  request_quit(*static_cast<Host*>(data), QuitHow::Now);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int run() {
  // Before any thread and before WebKit: a release host serves its page to
  // no remote inspector, whatever its environment asks for. (A test build
  // keeps the variables for the tools that drive it.)
  if (!kTestBuild) {
    for (const std::string& name : clear_inspector_variables())
      std::fprintf(stderr, "Orvane: %s is ignored: this build opens no remote inspector\n", name.c_str());
  }
  Host host;
  QuitFlow quit(host);
  host.quit = &quit;
  // The display opens while the context (configuration, the decompressed
  // page) is built on its thread.
  bool display_open = false;
  host.context = build_context_on_thread([&display_open] {
    if (fault_injected("app-build")) fatal("error while running Orvane: forced failure");
    display_open = gtk_init_check(nullptr, nullptr);
  });
  if (!display_open) fatal("error while running Orvane: cannot open the display");
  host.fs_scope = std::make_unique<FsScope>(g_get_home_dir());

  // Tests start several hosts side by side, each with its own data folders;
  // a release build is single-instance: a second start shows the first window.
  const GApplicationFlags flags = kTestBuild ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_FLAGS_NONE;
  const GObjectPtr<GtkApplication> app(gtk_application_new(kApplicationId, flags));
  host.app = app.get();
  g_set_application_name(host.context.config.package.product_name.c_str());
  g_signal_connect(host.app, "activate", G_CALLBACK(on_activate), &host);

  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(host.app), nullptr, &error))
    fatal(std::string("error while running Orvane: ") + (error ? error->message : "registration failed"));
  // A second start of a release build hands over to the first window and
  // ends: it makes nothing and clears nothing away.
  const bool remote = g_application_get_is_remote(G_APPLICATION(host.app));
  if (!remote) {
    if (!create_web_context(host, error))
      fatal(std::string("error while running Orvane: ") + (error ? error->message : "web context"));
    // What the print runs of ended processes left behind (a crash, a kill)
    // goes now; the runs of other Orvane processes still running stay.
    remove_abandoned_print_runs();
  }
  // A terminated session (logout, kill) closes like Quit, so the page can
  // still flush its pending autosave.
  g_unix_signal_add(SIGTERM, on_terminate_signal, &host);
  g_unix_signal_add(SIGINT, on_terminate_signal, &host);

  const int status = g_application_run(G_APPLICATION(host.app), 0, nullptr);
  // A run still going ends here and takes its own folder with it.
  end_print_run(host, {error_code::kWindowClosed, "The window closed before printing"});
  if (!host.setup_error.empty()) fatal("Failed to setup app: " + host.setup_error);
  return status;
}

}  // namespace orvane
