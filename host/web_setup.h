// The web context (data folders, the custom scheme, the command handler) and
// the web views that show the page.
#pragma once

#include "host_state.h"

namespace orvane {

// Once per process, before the first view loads anything.
bool create_web_context(Host& host, GError*& error);

// A view with the page's settings, background and handlers; not yet loading.
// Views driven by WebDriver must be created as such (a construct-only flag).
WebKitWebView* create_web_view(Host& host, bool controlled_by_automation);

// (Re)installs the host's script interface with the autosave the host holds
// now (host.stored_autosave), for every page loaded from here on.
void refresh_host_scripts(Host& host);

}  // namespace orvane
