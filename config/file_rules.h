// Small rules of the file commands, kept apart from GTK so they can be tested.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// A glob for files with this extension in any letter case ("json" ->
// "*.[jJ][sS][oO][nN]"); GTK 3's patterns are case-sensitive. A leading "."
// is ignored; "*" stands for every file.
std::string extension_glob(std::string_view extension);

}  // namespace orvane

namespace orvane {

// Bounds of what the page may pass to the file dialogs: GTK builds one
// filter per entry synchronously, so thousands of them freeze the window.
inline constexpr std::size_t kMaxDialogFilters = 32;
inline constexpr std::size_t kMaxFilterExtensions = 32;
inline constexpr std::size_t kMaxDialogTextBytes = 512;  // title, filter name, one extension
inline constexpr std::size_t kMaxPathBytes = 4096;       // the kernel's own limit for a path

struct DialogFilterText {
  std::string name;
  std::vector<std::string> extensions;
  std::size_t extension_count = 0;  // as sent; more than `extensions` holds when cut short
};

struct DialogArguments {
  std::string title;
  std::string default_path;
  std::size_t filter_count = 0;  // as sent
  std::vector<DialogFilterText> filters;
};

// Why a dialog cannot be shown with these arguments, in words for the page,
// or "" when it can.
std::string dialog_arguments_problem(const DialogArguments& arguments);

}  // namespace orvane
