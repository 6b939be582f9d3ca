/*
 * Turns the menu table into a GMenu model and carries out the actions its items name.
 * install_initial_menu_bar must run first, since install_menu_bar fills the model it leaves in
 * host.menubar. Each submenu is built apart, together with a list of key bindings, and the
 * finished bar is copied over once the whole table has been read without error. Activating an item
 * then runs a handler that receives the Host as its data.
 */
#include "menu_bar.h"

#include "config/menu_table.h"
#include "gobject_ptr.h"
#include "page_events.h"
#include "quit.h"

namespace orvane {
namespace {

Host* host_of(gpointer data) { return static_cast<Host*>(data); }

void on_menu(GSimpleAction*, GVariant* parameter, gpointer data) {
  // The string is the item's id, the target that action_of puts after "app.menu::". Reading it as
  // a string relies on the "s" parameter type in kActions.
  emit_to_page(*host_of(data), "menu", g_variant_get_string(parameter, nullptr));
}

void on_quit(GSimpleAction*, GVariant*, gpointer data) { request_quit(*host_of(data)); }

void on_about(GSimpleAction*, GVariant*, gpointer data) {
  const Host& host = *host_of(data);
  const PackageInfo& package = host.context.config.package;
  // The first nullptr is the value of "logo-icon-name"; the second ends the property list.
  gtk_show_about_dialog(host.window, "program-name", package.product_name.c_str(), "version",
                        package.version.c_str(), "comments", package.description.c_str(), "logo-icon-name",
                        nullptr, nullptr);
}

void on_hide(GSimpleAction*, GVariant*, gpointer data) {
  if (host_of(data)->window) gtk_window_iconify(host_of(data)->window);
}

void edit(gpointer data, const char* command) {
  if (host_of(data)->view) webkit_web_view_execute_editing_command(host_of(data)->view, command);
}
void on_cut(GSimpleAction*, GVariant*, gpointer data) { edit(data, WEBKIT_EDITING_COMMAND_CUT); }
void on_copy(GSimpleAction*, GVariant*, gpointer data) { edit(data, WEBKIT_EDITING_COMMAND_COPY); }
void on_paste(GSimpleAction*, GVariant*, gpointer data) { edit(data, WEBKIT_EDITING_COMMAND_PASTE); }
void on_select_all(GSimpleAction*, GVariant*, gpointer data) { edit(data, WEBKIT_EDITING_COMMAND_SELECT_ALL); }

// The third field is the parameter type, which just "menu" has. "close-window" shares its handler
// with "quit" but keeps a name of its own, so the two can have different keys.
const GActionEntry kActions[] = {
    {"menu", on_menu, "s", nullptr, nullptr, {}},
    {"quit", on_quit, nullptr, nullptr, nullptr, {}},
    // There is one window: closing it ends the application the same way.
    {"close-window", on_quit, nullptr, nullptr, nullptr, {}},
    {"about", on_about, nullptr, nullptr, nullptr, {}},
    {"hide", on_hide, nullptr, nullptr, nullptr, {}},
    {"cut", on_cut, nullptr, nullptr, nullptr, {}},
    {"copy", on_copy, nullptr, nullptr, nullptr, {}},
    {"paste", on_paste, nullptr, nullptr, nullptr, {}},
    {"select-all", on_select_all, nullptr, nullptr, nullptr, {}},
};

// The action an item runs, as a detailed name; "" for none.
std::string action_of(const MenuItem& item) {
  // An id of "save" gives "app.menu::save": the action "menu" in the application's group, with the
  // string "save" as its target.
  if (item.kind == MenuItemKind::Own) return "app.menu::" + item.id;
  switch (item.predefined) {
    case PredefinedItem::About: return "app.about";
    case PredefinedItem::Hide: return "app.hide";
    case PredefinedItem::Quit: return "app.quit";
    case PredefinedItem::CloseWindow: return "app.close-window";
    case PredefinedItem::Cut: return "app.cut";
    case PredefinedItem::Copy: return "app.copy";
    case PredefinedItem::Paste: return "app.paste";
    case PredefinedItem::SelectAll: return "app.select-all";
    default: return "";
  }
}

struct KeyBinding {
  std::string action;
  std::string accel;  // "" : shown as a hint only, never bound
};

// Sets `error` and stops at the first item that fails, returning the part built so far; the caller
// must check `error`, not the result.
GObjectPtr<GMenu> build_submenu(const Submenu& submenu, std::vector<KeyBinding>& bindings, std::string& error) {
  GObjectPtr<GMenu> menu(g_menu_new());
  GObjectPtr<GMenu> section(g_menu_new());
  for (const MenuItem& item : submenu.items) {
    if (!item.shown_on_linux) continue;
    if (item.kind == MenuItemKind::Separator) {
      // A section is added only once it has items, so leading, doubled or trailing separators
      // leave no empty group: A, separator, separator, B gives the sections A and B.
      if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0) {
        g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
        // The menu holds its own reference to the finished section, so the owner can start a new
        // one.
        section.reset(g_menu_new());
      }
      continue;
    }
    const std::string action = action_of(item);
    if (action.empty()) continue;  // no counterpart here
    const GObjectPtr<GMenuItem> entry(g_menu_item_new(item.label.c_str(), action.c_str()));
    if (!entry) {
      error = "cannot create the menu item \"" + item.label + "\"";
      break;
    }
    const std::string accel = gtk_accelerator(item.accelerator);
    // An item without an accelerator is fine; one whose text gives no GTK key is an error.
    if (!item.accelerator.empty() && accel.empty()) {
      error = "unreadable accelerator \"" + item.accelerator + "\" of \"" + item.label + "\"";
      break;
    }
    if (!accel.empty()) g_menu_item_set_attribute(entry.get(), "accel", "s", accel.c_str());
    g_menu_append_item(section.get(), entry.get());
    // Items without a key to bind are listed too, so that install_menu_bar can clear what GTK
    // bound from their hints.
    bindings.push_back({action, item.bind_accelerator ? accel : ""});
  }
  if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0) {
    g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
  }
  return menu;
}

}  // namespace

void install_initial_menu_bar(Host& host) {
  // The host keeps the reference from g_menu_new, and the application takes its own.
  host.menubar = g_menu_new();
  gtk_application_set_menubar(host.app, G_MENU_MODEL(host.menubar));
}

bool install_menu_bar(Host& host, std::string& error) {
  // The actions get &host as their data, so the Host must outlive them.
  g_action_map_add_action_entries(G_ACTION_MAP(host.app), kActions, G_N_ELEMENTS(kActions), &host);
  const GObjectPtr<GMenu> bar(g_menu_new());
  std::vector<KeyBinding> bindings;
  for (const Submenu& submenu : menu_bar()) {
    const GObjectPtr<GMenu> menu = build_submenu(submenu, bindings, error);
    g_menu_append_submenu(bar.get(), submenu.label.c_str(), G_MENU_MODEL(menu.get()));
    // `error` doubles as the success flag, so it must be empty on entry. A failure here leaves the
    // shown menu bar as it was, though the actions are already added.
    if (!error.empty()) return false;
  }
  // Fill the model the window already shows: a GTK 3 window only takes up
  // the application's menu bar model when it is created.
  g_menu_remove_all(host.menubar);
  // Copying an item keeps its link to the submenu, so the submenus live on after `bar` is
  // released.
  for (int i = 0; i < g_menu_model_get_n_items(G_MENU_MODEL(bar.get())); ++i) {
    const GObjectPtr<GMenuItem> item(g_menu_item_new_from_model(G_MENU_MODEL(bar.get()), i));
    g_menu_append_item(host.menubar, item.get());
  }
  // After the menu bar: GTK turns the model's "accel" hints into bindings,
  // and the hint-only keys (Ctrl+Z, Ctrl+C, ...) must stay with the page.
  for (const KeyBinding& binding : bindings) {
    // GTK reads the keys up to the first nullptr, so an empty accelerator makes an empty list,
    // which removes the action's bindings. The call replaces earlier keys: if two items share an
    // action, the later one decides.
    const char* keys[] = {binding.accel.empty() ? nullptr : binding.accel.c_str(), nullptr};
    gtk_application_set_accels_for_action(host.app, binding.action.c_str(), keys);
  }
  return true;
}

}  // namespace orvane
