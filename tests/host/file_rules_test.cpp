#include <gtest/gtest.h>

#include "file_rules.h"

namespace orvane {
namespace {

TEST(ExtensionGlob, matchesEveryLetterCase) {
  const struct {
    const char* extension;
    const char* expected;
  } cases[] = {
      {"json", "*.[jJ][sS][oO][nN]"},
      {".html", "*.[hH][tT][mM][lL]"},
      {"MP3", "*.[mM][pP]3"},
      {"", "*"},
      {"*", "*"},
      {"a*b", "*.[aA][*][bB]"},
  };
  for (const auto& c : cases) EXPECT_EQ(extension_glob(c.extension), c.expected) << c.extension;
}

DialogFilterText filter(std::size_t extensions, std::size_t length = 4) {
  DialogFilterText f{"Orvane session", {}, extensions};
  for (std::size_t i = 0; i < extensions && i <= kMaxFilterExtensions; ++i) f.extensions.push_back(std::string(length, 'j'));
  return f;
}

TEST(DialogArguments, BoundedWithAMessageSayingWhat) {
  const auto with_filters = [](std::size_t count, DialogFilterText each) {
    DialogArguments a;
    a.filter_count = count;
    for (std::size_t i = 0; i < count && i <= kMaxDialogFilters; ++i) a.filters.push_back(each);
    return a;
  };
  DialogArguments long_title;
  long_title.title = std::string(kMaxDialogTextBytes + 1, 't');
  DialogArguments long_path;
  long_path.default_path = "/" + std::string(kMaxPathBytes, 'p');
  DialogArguments long_name = with_filters(1, filter(1));
  long_name.filters[0].name = std::string(kMaxDialogTextBytes + 1, 'n');
  const struct {
    const char* what;
    DialogArguments arguments;
    const char* message;  // part of the refusal, or "" when accepted
  } cases[] = {
      {"none", DialogArguments{}, ""},
      {"what the page sends", with_filters(1, filter(2)), ""},
      {"at the limits", with_filters(kMaxDialogFilters, filter(kMaxFilterExtensions, kMaxDialogTextBytes)), ""},
      {"20000 filters", with_filters(20000, filter(1)), "too many file types for the file dialog (20000; at most 32)"},
      {"one too many", with_filters(kMaxDialogFilters + 1, filter(1)), "too many file types"},
      {"many extensions", with_filters(1, filter(5000)), "too many extensions in one file type for the file dialog (5000; at most 32)"},
      {"long extension", with_filters(1, filter(1, kMaxDialogTextBytes + 1)), "extension is too long"},
      {"long filter name", long_name, "name is too long"},
      {"long title", long_title, "title is too long"},
      {"long path", long_path, "path is too long"},
  };
  for (const auto& c : cases) {
    const std::string problem = dialog_arguments_problem(c.arguments);
    if (*c.message == '\0') {
      EXPECT_EQ(problem, "") << c.what;
    } else {
      EXPECT_NE(problem.find(c.message), std::string::npos) << c.what << ": " << problem;
    }
  }
}

}  // namespace
}  // namespace orvane
