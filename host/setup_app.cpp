/*
 * Passes the menu bar's result and error text straight through.
 */
#include "setup_app.h"

#include "menu_bar.h"

namespace orvane {

bool setup_app(Host& host, std::string& error) { return install_menu_bar(host, error); }

}  // namespace orvane
