// Quit and window close: the web view closes first, so the page's pagehide
// and beforeunload handlers can write a pending autosave; only then does the
// application end. A page that never answers holds the exit up for at most
// the time-out.
#pragma once

#include "host_state.h"

namespace orvane {

inline constexpr guint kCloseTimeoutMs = 2000;

void request_quit(Host& host);

// Called when the view has closed (or the time-out ran out).
void finish_quit(Host& host);

}  // namespace orvane
