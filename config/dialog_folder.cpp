/*
 * Chooses the folder a file dialog opens in and works out which folder to remember after a file
 * was used. The choice tries the candidates in order and takes the first usable one. Both results
 * are "" when nothing fits.
 */
#include "dialog_folder.h"

#include <cctype>

namespace orvane {
namespace {

// Only `text` is lower-cased, so `suffix` must be given in lower case or it never matches.
bool ends_with_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

std::string dialog_start_folder(const DialogPlaces& places, const std::function<bool(const std::string&)>& is_folder) {
  const auto usable = [&is_folder](const std::string& folder) {
    // The order matters: front() needs a non-empty string, and `is_folder` is asked only about
    // absolute paths.
    return !folder.empty() && folder.front() == '/' && is_folder(folder);
  };
  // The home folder is known to be non-empty here, which back() requires.
  const std::string documents = places.documents.empty() && !places.home.empty()
      ? places.home + (places.home.back() == '/' ? "" : "/") + "Documents"
      : places.documents;
  for (const std::string* folder : {&places.requested, &places.last_session, &documents, &places.home}) {
    if (usable(*folder)) return *folder;
  }
  return {};
}

bool is_session_file(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A name that is only the extension (".json") is a hidden file, not a session.
  for (const std::string_view extension : {".json", ".html", ".htm"}) {
    if (name.size() > extension.size() && ends_with_case(name, extension)) return true;
  }
  return false;
}

std::string session_folder_of(std::string_view path) {
  if (path.empty() || path.front() != '/' || !is_session_file(path)) return {};
  const std::size_t slash = path.find_last_of('/');
  // For "/a.json" the slash is at 0 and the part before it would be empty, which means no folder,
  // so the root is named outright.
  return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

}  // namespace orvane
