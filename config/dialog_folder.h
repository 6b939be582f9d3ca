// Where the file dialogs start, and which files move that place: kept apart
// from GTK so it can be tested.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvane {

// The folders a file dialog may start in, each "" when there is none.
struct DialogPlaces {
  std::string requested;     // the folder of an absolute path the page proposed
  std::string last_session;  // the folder of the session file last opened or saved
  std::string documents;     // the user's Documents folder as the desktop names it
  std::string home;
};

// The folder the dialog starts in: the first of the requested folder, the
// last session's folder, the Documents folder (the desktop's, else
// "Documents" in the home folder) and the home folder that is an absolute
// path `is_folder` accepts; "" when none is (the dialog's own choice).
std::string dialog_start_folder(const DialogPlaces& places, const std::function<bool(const std::string&)>& is_folder);

// True for a session file: a data backup (.json) or an app file (.html,
// .htm), in any letter case.
bool is_session_file(std::string_view path);

// The folder to start the next dialog in after the file at `path` was opened
// or saved: its folder when it is a session file with an absolute path, else
// "" (the place stays as it was).
std::string session_folder_of(std::string_view path);

}  // namespace orvane
