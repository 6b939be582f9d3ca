/*
 * Holds the menu bar as a table built on first use, and translates accelerator texts into GTK's
 * notation. The builder fills the submenus through three small helpers, which set the fields a
 * kind of item does not use; menu_bar keeps the result and own_menu_ids walks it. gtk_accelerator
 * works apart from the table: it splits its argument, looks the parts up in two maps and answers
 * an empty string when it cannot read one.
 */
#include "config/menu_table.h"

#include <cctype>
#include <map>

namespace orvane {

namespace {

MenuItem own(const char* id, const char* label, const char* accel, bool bind) {
  // Own items are always shown; the other two helpers can hide theirs.
  return {MenuItemKind::Own, id, label, accel, PredefinedItem::None, bind, true};
}

MenuItem predefined(PredefinedItem which, const char* label, const char* accel, bool bind, bool shown = true) {
  return {MenuItemKind::Predefined, "", label, accel, which, bind, shown};
}

MenuItem separator(bool shown = true) {
  return {MenuItemKind::Separator, "", "", "", PredefinedItem::None, false, shown};
}

// Names for the `bind` argument. Items without an accelerator pass kHintOnly too, as there is
// nothing to bind.
constexpr bool kBind = true;
constexpr bool kHintOnly = false;

// Labels: "…" is the single character U+2026.
std::vector<Submenu> build_menu_bar() {
  return {
      {"Orvane",
       {
           predefined(PredefinedItem::About, "About Orvane", "", kHintOnly),
           separator(),
           predefined(PredefinedItem::Hide, "Hide", "", kHintOnly),
           predefined(PredefinedItem::HideOthers, "Hide Others", "", kHintOnly, /*shown=*/false),
           separator(/*shown=*/false),  // would stand between Hide and Quit alone
           predefined(PredefinedItem::Quit, "Quit", "CmdOrCtrl+Q", kBind),
       }},
      {"File",
       {
           own("new", "New Session", "CmdOrCtrl+N", kBind),
           own("open", "Open\u2026", "CmdOrCtrl+O", kBind),
           separator(),
           own("save", "Save App File\u2026", "CmdOrCtrl+S", kHintOnly),
           own("backup", "Save Data Backup (.json)\u2026", "CmdOrCtrl+Shift+S", kBind),
           separator(),
           own("print", "Print\u2026", "CmdOrCtrl+P", kHintOnly),
           separator(),
           predefined(PredefinedItem::CloseWindow, "Close Window", "CmdOrCtrl+W", kBind),
       }},
      {"Edit",
       {
           own("undo", "Undo", "CmdOrCtrl+Z", kHintOnly),
           own("redo", "Redo", "CmdOrCtrl+Shift+Z", kHintOnly),
           separator(),
           predefined(PredefinedItem::Cut, "Cut", "CmdOrCtrl+X", kHintOnly),
           predefined(PredefinedItem::Copy, "Copy", "CmdOrCtrl+C", kHintOnly),
           predefined(PredefinedItem::Paste, "Paste", "CmdOrCtrl+V", kHintOnly),
           predefined(PredefinedItem::SelectAll, "Select All", "CmdOrCtrl+A", kHintOnly),
       }},
      {"Tools",
       {
           own("ai", "AI Import\u2026", "CmdOrCtrl+I", kBind),
           separator(),
           own("settings", "Settings\u2026", "CmdOrCtrl+,", kBind),
           own("shortcuts", "Keyboard Shortcuts", "CmdOrCtrl+/", kBind),
       }},
  };
}

// Key names GTK spells out; every other single character is its own name.
const std::map<std::string, std::string> kKeyNames = {
    {",", "comma"},      {".", "period"},       {"/", "slash"},      {"\\", "backslash"},
    {";", "semicolon"},  {"'", "apostrophe"},   {"-", "minus"},      {"=", "equal"},
    {"+", "plus"},       {"[", "bracketleft"},  {"]", "bracketright"}, {"`", "grave"},
    {"Space", "space"},  {"Enter", "Return"},   {"Tab", "Tab"},      {"Escape", "Escape"},
    {"Backspace", "BackSpace"}, {"Delete", "Delete"},
};

// Lookups are case-sensitive, so "ctrl" is unknown. Both maps are filled during static
// initialisation, so gtk_accelerator must not be called from another file's static initialiser,
// which may run earlier.
const std::map<std::string, std::string> kModifiers = {
    {"CmdOrCtrl", "<Primary>"}, {"CommandOrControl", "<Primary>"}, {"Ctrl", "<Control>"},
    {"Control", "<Control>"},   {"Shift", "<Shift>"},              {"Alt", "<Alt>"},
};

}  // namespace

const std::vector<Submenu>& menu_bar() {
  // A function-local static is initialised once even when threads race for it, and callers may
  // keep the returned reference until the program exits.
  static const std::vector<Submenu> bar = build_menu_bar();
  return bar;
}

std::vector<std::string> own_menu_ids() {
  std::vector<std::string> ids;
  for (const Submenu& submenu : menu_bar()) {
    for (const MenuItem& item : submenu.items) {
      if (item.kind == MenuItemKind::Own) ids.push_back(item.id);
    }
  }
  return ids;
}

std::string gtk_accelerator(const std::string& spec_accel) {
  if (spec_accel.empty()) return "";
  // Split at "+", except that a trailing "+" after a "+" is the plus key
  // ("CmdOrCtrl++").
  std::vector<std::string> parts;
  std::string current;
  for (std::size_t i = 0; i < spec_accel.size(); ++i) {
    const char c = spec_accel[i];
    // With `current` empty the "+" is taken as a character: "CmdOrCtrl++" splits into "CmdOrCtrl"
    // and "+", which gives "<Primary>plus".
    if (c == '+' && !current.empty()) {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (current.empty()) return "";  // ended in a lone "+": no key
  parts.push_back(current);

  std::string modifiers;
  // Every part but the last must be a modifier, so "A+B" fails at "A". The output keeps the order
  // in which they were written.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto mod = kModifiers.find(parts[i]);
    if (mod == kModifiers.end()) return "";
    modifiers += mod->second;
  }
  const std::string& key = parts.back();
  const auto named = kKeyNames.find(key);
  if (named != kKeyNames.end()) return modifiers + named->second;
  // The letter's case says nothing about Shift: "CmdOrCtrl+N" and "CmdOrCtrl+n" both give
  // "<Primary>n". Shift has to be written as a modifier.
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
    return modifiers + static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
  }
  // A bare "F" was already taken as a letter above; here only digits may follow it.
  if (key.size() >= 2 && key[0] == 'F' && key.find_first_not_of("0123456789", 1) == std::string::npos) {
    return modifiers + key;  // F1..F24
  }
  return "";
}

}  // namespace orvane
