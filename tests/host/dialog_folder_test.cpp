#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dialog_folder.h"

namespace orvane {
namespace {

TEST(DialogStartFolder, TheFirstPlaceThatIsAFolder) {
  const std::set<std::string> folders = {"/home/ann", "/home/ann/Documents", "/home/ann/Dokumente", "/srv/gala",
                                         "/media/usb/plots"};
  const auto is_folder = [&folders](const std::string& path) { return folders.count(path) > 0; };
  const struct {
    const char* what;
    DialogPlaces places;
    const char* expected;
  } cases[] = {
      {"a fresh start: the desktop's Documents folder", {"", "", "/home/ann/Dokumente", "/home/ann"}, "/home/ann/Dokumente"},
      {"no Documents folder named by the desktop: Documents in home", {"", "", "", "/home/ann"}, "/home/ann/Documents"},
      {"after a session was saved or opened: its folder", {"", "/srv/gala", "/home/ann/Dokumente", "/home/ann"}, "/srv/gala"},
      {"a path the page asked for wins", {"/media/usb/plots", "/srv/gala", "", "/home/ann"}, "/media/usb/plots"},
      {"the session's folder has gone: Documents", {"", "/srv/removed", "/home/ann/Dokumente", "/home/ann"}, "/home/ann/Dokumente"},
      {"the desktop's Documents folder does not exist: home", {"", "", "/home/ann/Docs", "/home/ann"}, "/home/ann"},
      {"a relative place is never taken", {"plots", "gala", "/home/ann/Dokumente", "/home/ann"}, "/home/ann/Dokumente"},
      {"nothing usable: the dialog's own choice", {"", "", "", "/nonexistent"}, ""},
      {"no home at all", {"", "", "", ""}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dialog_start_folder(c.places, is_folder), c.expected) << c.what;
}

TEST(SessionFolder, OnlySessionFilesMoveTheDialogs) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"/srv/gala/Mahler_2_orvane.json", "/srv/gala"},
      {"/srv/gala/Mahler 2.html", "/srv/gala"},
      {"/srv/gala/OLD.HTM", "/srv/gala"},
      {"/Orvane.html", "/"},
      {"/srv/gala/input list.csv", ""},  // exports and tables leave it
      {"/srv/gala/stage.png", ""},
      {"/srv/gala/plot.txt", ""},
      {"/srv/gala/.json", ""},
      {"/srv/gala.json/notes", ""},
      {"relative/Orvane.html", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(session_folder_of(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace orvane
