// Where the host's file dialogs start, and the dialog behind the page's own
// file fields (choosing photos, a CSV, a document, a logo).
#pragma once

#include <string>

#include "host_state.h"

namespace orvane {

// The folder a file dialog starts in: `requested` when it is one, else the
// folder of the session last opened or saved, else the user's Documents
// folder, else home; "" leaves it to the dialog.
std::string file_dialog_start_folder(const Host& host, const std::string& requested = {});

// The view's "run-file-chooser" signal: the platform's open dialog, starting
// where the host's own dialogs start; the chosen files go to the page's field.
gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer host);

}  // namespace orvane
