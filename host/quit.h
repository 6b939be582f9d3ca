// Quit and window close. Asked by the user (Quit, Close Window, the window's
// close button), the host first makes sure nothing is lost without the
// user's say: a print on its way to the printer, or changes autosave could
// not put on the disk, are told in a question the user answers. Then the
// page gets to run its beforeunload, pagehide and unload handlers (which
// write a pending autosave) before the application ends. A page that never
// answers holds the exit up for at most the time-outs.
#pragma once

#include "host_state.h"

namespace orvane {

inline constexpr guint kCloseTimeoutMs = 2000;
// How long the page may take to say whether its changes are on the disk
// (it first writes a pending autosave and waits for the answer).
inline constexpr guint kQuitCheckTimeoutMs = 3000;
// How long quitting waits for autosave writes still running (a disk that
// hangs); the write is atomic, so cutting it short keeps the previous file.
inline constexpr guint kWritesTimeoutMs = 10000;

enum class QuitHow {
  Ask,  // the user asked: what would be lost is asked about first
  Now,  // the session ends (a signal): nobody is there to answer
};

void request_quit(Host& host, QuitHow how = QuitHow::Ask);

// The view's "close" signal: the page agreed to close.
void on_page_closed(Host& host);

// Ends the application now, or as soon as the autosave writes still running
// are done.
void finish_quit(Host& host);

// The print run has ended, `printed` or not: a question about it goes, and
// the quit goes on once the printer has the job.
void on_print_run_over(Host& host, bool printed);

}  // namespace orvane
