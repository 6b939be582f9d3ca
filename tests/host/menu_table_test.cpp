#include "config/menu_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orvane {
namespace {

// One row per item as the menu shows it: kind letter, id or label, accelerator.
// O = own, P = predefined, S = separator.
struct Row {
  char kind;
  std::string id_or_label;
  std::string accelerator;
};

std::vector<Row> rows_of(const Submenu& submenu) {
  std::vector<Row> rows;
  for (const MenuItem& item : submenu.items) {
    switch (item.kind) {
      case MenuItemKind::Own: rows.push_back({'O', item.id, item.accelerator}); break;
      case MenuItemKind::Predefined: rows.push_back({'P', item.label, item.accelerator}); break;
      case MenuItemKind::Separator: rows.push_back({'S', "", ""}); break;
    }
  }
  return rows;
}

void expect_rows(const Submenu& submenu, const std::vector<Row>& want) {
  const std::vector<Row> got = rows_of(submenu);
  ASSERT_EQ(got.size(), want.size()) << submenu.label;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << submenu.label << " position " << i + 1;
    EXPECT_EQ(got[i].id_or_label, want[i].id_or_label) << submenu.label << " position " << i + 1;
    if (want[i].kind == 'O') {
      EXPECT_EQ(got[i].accelerator, want[i].accelerator) << submenu.label << " " << i + 1;
    }
  }
}

TEST(MenuTable, FourSubmenusInOrder) {
  const auto& bar = menu_bar();
  ASSERT_EQ(bar.size(), 4u);
  EXPECT_EQ(bar[0].label, "Orvane");
  EXPECT_EQ(bar[1].label, "File");
  EXPECT_EQ(bar[2].label, "Edit");
  EXPECT_EQ(bar[3].label, "Tools");
}

TEST(MenuTable, ItemsIdsAndAcceleratorsInOrder) {
  const auto& bar = menu_bar();
  expect_rows(bar[0], {{'P', "About Orvane", ""}, {'S', "", ""}, {'P', "Hide", ""}, {'P', "Hide Others", ""},
                       {'S', "", ""}, {'P', "Quit", ""}});
  expect_rows(bar[1], {{'O', "new", "CmdOrCtrl+N"}, {'O', "open", "CmdOrCtrl+O"}, {'S', "", ""},
                       {'O', "save", "CmdOrCtrl+S"}, {'O', "backup", "CmdOrCtrl+Shift+S"}, {'S', "", ""},
                       {'O', "print", "CmdOrCtrl+P"}, {'S', "", ""}, {'P', "Close Window", ""}});
  expect_rows(bar[2], {{'O', "undo", "CmdOrCtrl+Z"}, {'O', "redo", "CmdOrCtrl+Shift+Z"}, {'S', "", ""},
                       {'P', "Cut", ""}, {'P', "Copy", ""}, {'P', "Paste", ""}, {'P', "Select All", ""}});
  expect_rows(bar[3], {{'O', "ai", "CmdOrCtrl+I"}, {'S', "", ""}, {'O', "settings", "CmdOrCtrl+,"},
                       {'O', "shortcuts", "CmdOrCtrl+/"}});
}

TEST(MenuTable, OwnLabelsUseTheSingleEllipsisCharacter) {
  const std::vector<std::pair<std::string, std::string>> want = {
      {"new", "New Session"},
      {"open", "Open\xE2\x80\xA6"},
      {"save", "Save App File\xE2\x80\xA6"},
      {"backup", "Save Data Backup (.json)\xE2\x80\xA6"},
      {"print", "Print\xE2\x80\xA6"},
      {"undo", "Undo"},
      {"redo", "Redo"},
      {"ai", "AI Import\xE2\x80\xA6"},
      {"settings", "Settings\xE2\x80\xA6"},
      {"shortcuts", "Keyboard Shortcuts"},
  };
  std::vector<std::pair<std::string, std::string>> got;
  for (const Submenu& s : menu_bar())
    for (const MenuItem& item : s.items)
      if (item.kind == MenuItemKind::Own) got.emplace_back(item.id, item.label);
  EXPECT_EQ(got, want);
  for (const auto& [id, label] : got) EXPECT_EQ(label.find("..."), std::string::npos) << id;
}

TEST(MenuTable, OwnIdsAreThoseOfTheMenuEvent) {
  EXPECT_EQ(own_menu_ids(), (std::vector<std::string>{"new", "open", "save", "backup", "print", "undo", "redo", "ai",
                                                      "settings", "shortcuts"}));
}

TEST(MenuTable, PredefinedItemsAreTagged) {
  std::vector<PredefinedItem> got;
  for (const Submenu& s : menu_bar())
    for (const MenuItem& item : s.items)
      if (item.kind == MenuItemKind::Predefined) got.push_back(item.predefined);
  EXPECT_EQ(got, (std::vector<PredefinedItem>{PredefinedItem::About, PredefinedItem::Hide,
                                              PredefinedItem::HideOthers, PredefinedItem::Quit,
                                              PredefinedItem::CloseWindow, PredefinedItem::Cut, PredefinedItem::Copy,
                                              PredefinedItem::Paste, PredefinedItem::SelectAll}));
}

// Keys the page or the web view's editing must still receive are never bound
// as application accelerators; the rest are.
TEST(MenuTable, KeyRoutingLeavesEditingKeysToThePage) {
  const std::set<std::string> page_keys = {"CmdOrCtrl+Z", "CmdOrCtrl+Shift+Z", "CmdOrCtrl+S", "CmdOrCtrl+P",
                                           "CmdOrCtrl+X", "CmdOrCtrl+C", "CmdOrCtrl+V", "CmdOrCtrl+A"};
  std::set<std::string> bound;
  for (const Submenu& s : menu_bar()) {
    for (const MenuItem& item : s.items) {
      if (item.kind == MenuItemKind::Separator) continue;
      if (page_keys.count(item.accelerator)) {
        EXPECT_FALSE(item.bind_accelerator) << item.label << " " << item.accelerator;
      }
      if (item.bind_accelerator) {
        EXPECT_FALSE(item.accelerator.empty()) << item.label;
        EXPECT_FALSE(gtk_accelerator(item.accelerator).empty()) << item.accelerator;
        EXPECT_TRUE(bound.insert(item.accelerator).second) << "bound twice: " << item.accelerator;
      }
    }
  }
  EXPECT_EQ(bound, (std::set<std::string>{"CmdOrCtrl+N", "CmdOrCtrl+O", "CmdOrCtrl+Shift+S", "CmdOrCtrl+I",
                                          "CmdOrCtrl+,", "CmdOrCtrl+/", "CmdOrCtrl+Q", "CmdOrCtrl+W"}));
}

TEST(MenuTable, OnLinuxOnlyHideOthersAndItsStrandedSeparatorAreLeftOut) {
  const Submenu& app = menu_bar()[0];
  std::vector<std::string> shown;
  for (const MenuItem& item : app.items) {
    if (!item.shown_on_linux) continue;
    shown.push_back(item.kind == MenuItemKind::Separator ? "-" : item.label);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"About Orvane", "-", "Hide", "Quit"}));
  for (std::size_t i = 1; i < menu_bar().size(); ++i)
    for (const MenuItem& item : menu_bar()[i].items) EXPECT_TRUE(item.shown_on_linux) << item.label;
}

TEST(GtkAccelerator, ConvertsTheMenuForm) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"CmdOrCtrl+Shift+S", "<Primary><Shift>s"},
      {"CmdOrCtrl+,", "<Primary>comma"},
      {"CmdOrCtrl+/", "<Primary>slash"},
      {"CmdOrCtrl+N", "<Primary>n"},
      {"CmdOrCtrl+Shift+Z", "<Primary><Shift>z"},
      {"CommandOrControl+I", "<Primary>i"},
      {"Ctrl+Alt+Delete", "<Control><Alt>Delete"},
      {"CmdOrCtrl++", "<Primary>plus"},
      {"CmdOrCtrl+1", "<Primary>1"},
      {"F11", "F11"},
      {"Shift+F3", "<Shift>F3"},
      {"", ""},
      {"CmdOrCtrl+", ""},
      {"Hyper+S", ""},
      {"CmdOrCtrl+S+T", ""},
      {"CmdOrCtrl+Sx", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(gtk_accelerator(in), out) << in;
}

}  // namespace
}  // namespace orvane
