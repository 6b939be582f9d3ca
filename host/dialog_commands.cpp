// dialog.open and dialog.save: the platform's file chooser. Every path the
// user picks joins the file scope for the rest of the run. The page's own
// file fields get the same chooser, starting in the same place.
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_call.h"
#include "commands.h"
#include "dialog_folder.h"
#include "dialog_text.h"
#include "file_dialogs.h"
#include "file_rules.h"
#include "gobject_ptr.h"
#include "host_state.h"

namespace orvane {
namespace {

// Allocated by run_dialog and passed as the signal's data. on_dialog_response takes it back into a
// unique_ptr, so the call and the dialog are let go together on every path out of that handler.
struct DialogRequest {
  CommandCallPtr call;
  GObjectPtr<GtkFileChooserNative> dialog;  // released once the user answers
  bool multiple = false;
};

// The dialog's arguments, each list read only a little past its limit so a
// huge one costs nothing before it is refused.
DialogArguments read_dialog_arguments(const CommandCall& call) {
  DialogArguments arguments;
  arguments.title = call.string_arg("title").value_or("");
  arguments.default_path = call.string_arg("defaultPath").value_or("");
  const auto filters = call.array_arg("filters", kMaxDialogFilters + 1);
  // The length as sent, not the number read: a list far over the limit gives only
  // kMaxDialogFilters + 1 elements but still reports its full length to dialog_arguments_problem.
  // The larger of the two keeps the count from falling below what was read.
  arguments.filter_count = std::max<std::size_t>(call.array_length("filters"), filters.size());
  for (const GObjectPtr<JSCValue>& filter : filters) {
    DialogFilterText text;
    text.name = js_string_property(filter.get(), "name").value_or("");
    text.extension_count = js_array_length(filter.get(), "extensions").value_or(0);
    if (text.extension_count > 0) {
      GObjectPtr<JSCValue> extensions(jsc_value_object_get_property(filter.get(), "extensions"));
      // The minimum is taken as size_t before narrowing to guint, so the loop bound stays small
      // whatever length the page claims.
      const guint count = static_cast<guint>(std::min<std::size_t>(text.extension_count, kMaxFilterExtensions + 1));
      for (guint i = 0; i < count; ++i) {
        GObjectPtr<JSCValue> extension(jsc_value_object_get_property_at_index(extensions.get(), i));
        // Elements that are not strings are dropped while extension_count keeps the length as
        // sent: ["csv", 5] gives a count of 2 and one extension.
        if (jsc_value_is_string(extension.get())) text.extensions.push_back(js_string_bytes(extension.get()));
      }
    }
    arguments.filters.push_back(std::move(text));
  }
  return arguments;
}

void add_filters(GtkFileChooser* chooser, const DialogArguments& arguments) {
  for (const DialogFilterText& filter : arguments.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    if (!filter.name.empty()) gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension_glob(extension).c_str());
    }
    // A GTK filter with no pattern matches no file, so a filter sent without extensions is made to
    // show everything.
    if (filter.extensions.empty()) gtk_file_filter_add_pattern(gtk_filter, "*");
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the filter
  }
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  // GTK hands over the list and its strings, and each name is copied before the list is freed.
  // Choices with no local path are left out, so the result can be empty even after the user
  // accepted.
  const GStringListPtr files(gtk_file_chooser_get_filenames(chooser));
  for (GSList* item = files.get(); item; item = item->next) paths.emplace_back(static_cast<char*>(item->data));
  return paths;
}

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogRequest> request(static_cast<DialogRequest*>(data));
  const CommandCallPtr& call = request->call;
  if (response != GTK_RESPONSE_ACCEPT) {
    call->resolve_null();
  } else {
    const auto paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
    // Paths join the scope before the promise settles, because the page may send fs.read_text_file
    // for one as soon as it hears the answer. A cancelled dialog adds nothing.
    for (const auto& path : paths) call->host().fs_scope->allow(path);
    // Accepting with no usable path answers null, just as cancelling does. The shape follows the
    // request, not the number picked: with multiple set, one file still arrives as a list of one.
    if (paths.empty()) call->resolve_null();
    else if (request->multiple) call->resolve_strings(paths);
    else call->resolve_string(paths.front());
  }
}

// Shared by open, folder and save dialogs. Arguments are checked before any GTK object exists, so
// a refusal leaves nothing to release. Otherwise this returns with the promise still open, and
// on_dialog_response settles it.
void run_dialog(const CommandCallPtr& call, GtkFileChooserAction action) {
  Host& host = call->host();
  const bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
  const DialogArguments arguments = read_dialog_arguments(*call);
  if (const std::string problem = dialog_arguments_problem(arguments); !problem.empty()) {
    call->reject("Command " + call->command() + " refused: " + problem);
    return;
  }
  // GTK's own words, as the parts it fills in itself: one language throughout.
  const char* accept = g_dgettext(kGtkTextDomain, save ? "_Save" : "_Open");
  const char* cancel = g_dgettext(kGtkTextDomain, "_Cancel");
  const std::string title = arguments.title.empty() ? without_mnemonic(accept) : arguments.title;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), host.window, action, accept, cancel);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // A save dialog names one file, so "multiple" is not even read for it. The stored flag both sets
  // up the chooser and later decides the form of the answer.
  auto* request = new DialogRequest{call, GObjectPtr<GtkFileChooserNative>(dialog), !save && call->bool_arg("multiple")};
  gtk_file_chooser_set_select_multiple(chooser, request->multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, arguments);

  // A proposed name keeps the folder the dialog starts in; an absolute path
  // names its own.
  const std::string& default_path = arguments.default_path;
  const bool default_is_folder = !default_path.empty() && g_file_test(default_path.c_str(), G_FILE_TEST_IS_DIR);
  std::string requested;
  // "/home/u/report.csv" asks for "/home/u"; an existing folder "/home/u/data" asks for itself; a
  // bare "report.csv" asks for nothing, so the start falls back to file_dialog_start_folder's
  // other places.
  if (g_path_is_absolute(default_path.c_str())) {
    const GCharPtr folder(g_path_get_dirname(default_path.c_str()));
    requested = default_is_folder ? default_path : folder.get();
  }
  if (const std::string start = file_dialog_start_folder(host, requested); !start.empty()) {
    gtk_file_chooser_set_current_folder(chooser, start.c_str());
  }
  // Only a save dialog has a name field to fill. "/home/u/report.csv" proposes "report.csv", while
  // a path that is an existing folder proposes no name.
  if (save && !default_path.empty() && !default_is_folder) {
    const GCharPtr name(g_path_get_basename(default_path.c_str()));
    gtk_file_chooser_set_current_name(chooser, name.get());
  }
  // From here the response handler owns the request, so nothing below may delete it. Connecting
  // before the dialog is shown means no answer can be missed.
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// A file field's request, held until the user answers.
struct FieldRequest {
  GObjectPtr<WebKitFileChooserRequest> request;
  GObjectPtr<GtkFileChooserNative> dialog;
};

void on_field_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<FieldRequest> pending(static_cast<FieldRequest*>(data));
  // Cancelling and an empty choice both cancel the field's request, which otherwise would stay
  // unanswered. Unlike on_dialog_response, nothing here is added to fs_scope: the files reach the
  // page through its field alone.
  const auto paths = response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(dialog)) : std::vector<std::string>{};
  if (paths.empty()) {
    webkit_file_chooser_request_cancel(pending->request.get());
    return;
  }
  // These pointers borrow from the strings in paths, which must stay unchanged until WebKit has
  // been given the list. The closing nullptr marks its end.
  std::vector<const gchar*> files;
  for (const std::string& path : paths) files.push_back(path.c_str());
  files.push_back(nullptr);
  webkit_file_chooser_request_select_files(pending->request.get(), files.data());
}

}  // namespace

std::string file_dialog_start_folder(const Host& host, const std::string& requested) {
  DialogPlaces places;
  places.requested = requested;
  places.last_session = host.last_session_folder;
  // GLib returns null when no Documents folder is configured, and a std::string cannot be assigned
  // from null, so the place is then left empty.
  if (const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) places.documents = documents;
  places.home = g_get_home_dir();
  return dialog_start_folder(places,
                             [](const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) != FALSE; });
}

gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  Host& host = *static_cast<Host*>(data);
  const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
  // WebKitGTK's title for its file fields; the buttons are GTK's own.
  const char* title = g_dgettext(kWebKitTextDomain, multiple ? "Select Files" : "Select File");
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title, host.window, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  // Set as the current filter without being added to a list, so the user sees only the types the
  // field accepts and has no menu to switch them. Null means the field accepts any type.
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_set_filter(chooser, filter);
  }
  // A field that holds a file already starts beside it.
  const gchar* const* selected = webkit_file_chooser_request_get_selected_files(request);
  std::string beside;
  // The list is null when the field holds no file. Only its first entry counts:
  // "/home/u/pics/a.jpg" starts the dialog in "/home/u/pics".
  if (selected && selected[0] && g_path_is_absolute(selected[0])) {
    const GCharPtr folder(g_path_get_dirname(selected[0]));
    beside = folder.get();
  }
  if (const std::string start = file_dialog_start_folder(host, beside); !start.empty()) {
    gtk_file_chooser_set_current_folder(chooser, start.c_str());
  }
  // WebKit only lends the request for the length of the signal, so a reference is taken to keep it
  // until the user answers. The dialog is already ours from its creation and needs no extra one.
  auto* pending = new FieldRequest{GObjectPtr<WebKitFileChooserRequest>(WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request))),
                                   GObjectPtr<GtkFileChooserNative>(dialog)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_field_dialog_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  // TRUE tells WebKit the request is handled here; otherwise it would go on to show its own
  // chooser.
  return TRUE;
}

void run_dialog_open(const CommandCallPtr& call) {
  // A chosen folder goes through the same response handler as a file, so its path joins the scope
  // too.
  run_dialog(call, call->bool_arg("directory") ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
}

void run_dialog_save(const CommandCallPtr& call) { run_dialog(call, GTK_FILE_CHOOSER_ACTION_SAVE); }

}  // namespace orvane
