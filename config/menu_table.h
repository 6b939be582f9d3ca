// The native menu bar as data: four submenus, their items in order, the ids
// the host forwards to the page in the "menu" event, and how each accelerator
// is routed. The host builds its GMenu model from this table; it attaches no
// action of its own to an own item (the page decides what an id does).
//
// Key routing. A GTK application accelerator fires even while a text field of
// the page has focus, and the page never receives that key press. So:
//   - `bind_accelerator == true`: register with
//     gtk_application_set_accels_for_action (Ctrl+N, Ctrl+O, Ctrl+Shift+S,
//     Ctrl+T, Ctrl+I, Ctrl+comma, Ctrl+slash, Ctrl+Q, Ctrl+W). None of them
//     is a text-editing key, and the menu must win over the page's own use of
//     some of them (the page's key handler picks the orbit tool on Ctrl+O and
//     saves the app file on Ctrl+Shift+S; the menu means Open and Backup).
//   - `bind_accelerator == false`: show the accelerator in the menu as a hint
//     only, never bind it:
//       Ctrl+Z / Ctrl+Shift+Z  the page's key handler undoes one stage step,
//                              but leaves the key to a focused text field,
//                              where it undoes typing; a bound accelerator
//                              would take it from both.
//       Ctrl+S / Ctrl+P        the page's key handler already does what the
//                              menu item does (save the app file, print the
//                              mic plot through the preflight), also in text
//                              fields; binding would only add a second path.
//       Ctrl+X/C/V/A           the web view's own editing of the focused
//                              field handles them.
//     Caution for the host: GTK 3's gtk_application_set_menubar() turns every
//     "accel" attribute of the model into an application accelerator. To
//     show a hint without binding it, either call
//     gtk_application_set_accels_for_action(app, "<detailed action>", {NULL})
//     for these items after setting the menu bar, or leave their "accel"
//     attribute out.
//
// Predefined items (the platform's own actions; the host carries them out,
// the page is not told):
//   About        a GtkAboutDialog with the product name "Orvane" and the
//                version; no accelerator.
//   Hide         no GTK counterpart for hiding an application: minimise the
//                window (gtk_window_iconify); no accelerator.
//   Hide Others  no counterpart at all on Linux desktops: the host leaves it
//                out of the menu, together with the separator that would then
//                stand next to another separator or at the end.
//   Quit         Ctrl+Q; closes the web view with webkit_web_view_try_close
//                and waits (with a time-out) for its "close" signal so the
//                page's pagehide handler flushes the pending autosave, then
//                quits.
//   Close Window Ctrl+W; the same close path as Quit (there is one window).
//   Cut, Copy, Paste, Select All
//                chosen with the mouse: run the web view's editing command
//                (webkit_web_view_execute_editing_command with "Cut", "Copy",
//                "Paste", "SelectAll") on the focused field; as keys: left to
//                the web view, never bound (see above).
#pragma once

#include <string>
#include <vector>

namespace orvane {

enum class MenuItemKind { Own, Predefined, Separator };

enum class PredefinedItem { None, About, Hide, HideOthers, Quit, CloseWindow, Cut, Copy, Paste, SelectAll };

struct MenuItem {
  MenuItemKind kind;
  std::string id;           // own items: the payload of the "menu" event
  std::string label;        // own items: the label; predefined: the GTK label to show
  std::string accelerator;  // "CmdOrCtrl+Shift+S" form; empty for none
  PredefinedItem predefined;
  bool bind_accelerator;    // see Key routing above
  bool shown_on_linux;      // false only for Hide Others and the separator it would strand
};

struct Submenu {
  std::string label;
  std::vector<MenuItem> items;
};

// "Orvane", "File", "Edit", "Tools", in this order; built once.
const std::vector<Submenu>& menu_bar();

// The own ids in menu order: "new", "open", ..., "shortcuts".
std::vector<std::string> own_menu_ids();

// "CmdOrCtrl+Shift+S" -> "<Primary><Shift>s", "CmdOrCtrl+," -> "<Primary>comma",
// "CmdOrCtrl+/" -> "<Primary>slash". Modifiers: CmdOrCtrl/CommandOrControl,
// Ctrl/Control, Shift, Alt. Returns "" for an empty or unreadable text (no key,
// an unknown modifier, two keys), which the host treats as "no accelerator".
std::string gtk_accelerator(const std::string& spec_accel);

}  // namespace orvane
