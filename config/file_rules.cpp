/*
 * Turns a file extension into a glob that ignores letter case, and checks the texts and counts
 * sent for a file dialog against fixed bounds. The two functions share no state and do not call
 * each other. The check stops at the first problem it meets and answers it in words.
 */
#include "file_rules.h"

#include <cctype>

namespace orvane {

std::string extension_glob(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  if (extension.empty() || extension == "*") return "*";
  std::string glob = "*.";
  // Bytes are read as unsigned because isalpha, tolower and toupper are undefined for negative
  // values. An inner dot stays as it is: "tar.gz" gives "*.[tT][aA][rR].[gG][zZ]".
  for (const unsigned char c : extension) {
    if (std::isalpha(c)) {
      glob += '[';
      glob += static_cast<char>(std::tolower(c));
      glob += static_cast<char>(std::toupper(c));
      glob += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      // Glob characters in an extension are taken literally.
      glob += '[';
      glob += static_cast<char>(c);
      glob += ']';
    } else {
      glob += static_cast<char>(c);
    }
  }
  return glob;
}

}  // namespace orvane

namespace orvane {

std::string dialog_arguments_problem(const DialogArguments& arguments) {
  const auto many = [](const char* what, std::size_t count, std::size_t limit) {
    return std::string("too many ") + what + " for the file dialog (" + std::to_string(count) + "; at most " +
           std::to_string(limit) + ")";
  };
  if (arguments.title.size() > kMaxDialogTextBytes) return "the file dialog's title is too long";
  if (arguments.default_path.size() > kMaxPathBytes) return "the file dialog's suggested path is too long";
  // The count as sent is tested, not the vector's size, which may be smaller: 33 gives "too many
  // file types for the file dialog (33; at most 32)".
  if (arguments.filter_count > kMaxDialogFilters) return many("file types", arguments.filter_count, kMaxDialogFilters);
  for (const DialogFilterText& filter : arguments.filters) {
    if (filter.name.size() > kMaxDialogTextBytes) return "a file type's name is too long for the file dialog";
    if (filter.extension_count > kMaxFilterExtensions) {
      return many("extensions in one file type", filter.extension_count, kMaxFilterExtensions);
    }
    for (const std::string& extension : filter.extensions) {
      if (extension.size() > kMaxDialogTextBytes) return "a file extension is too long for the file dialog";
    }
  }
  return "";
}

}  // namespace orvane
