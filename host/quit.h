// Quit and window close: the page gets to run its beforeunload, pagehide and
// unload handlers (which write a pending autosave) before the application
// ends. A page that never answers holds the exit up for at most the time-out.
#pragma once

#include "host_state.h"

namespace orvane {

inline constexpr guint kCloseTimeoutMs = 2000;
// How long quitting waits for autosave writes still running (a disk that
// hangs); the write is atomic, so cutting it short keeps the previous file.
inline constexpr guint kWritesTimeoutMs = 10000;

void request_quit(Host& host);

// The view's "close" signal: the page agreed to close.
void on_page_closed(Host& host);

// Ends the application now, or as soon as the autosave writes still running
// are done.
void finish_quit(Host& host);

}  // namespace orvane
