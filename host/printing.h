// Printing the page: the platform's print dialog, then the page on the paper,
// in the orientation and with the margins the printout asks for, at 100 %
// unless the user chose another scale. In a test build with
// ORVANE_TEST_PRINT_TO set, straight to that PDF without a dialog.
//
// One print run at a time, owned by the host (Host::print_run) from the
// request until it ends: printed, cancelled, failed, timed out, or ended
// because the window went. Whatever it wrote on the way lives in a folder of
// its own under the application's print folder (print_temp_root; see
// config/print_runs.h) and goes with it.
#pragma once

#include <functional>
#include <string>

#include "host_error.h"
#include "host_state.h"
#include "print_setup.h"

namespace orvane {

enum class PrintOutcome { Printed, Cancelled, Failed };

// Called once, when the print run is over; `error` says why it failed.
using PrintDone = std::function<void(PrintOutcome, const HostError& error)>;

struct PrintRequest {
  PrintLayout layout;
  // The page's name for the printout ("Mahler_2_mic_plot"), which Print to
  // File proposes as the file's name.
  std::string name;
};

// Prints the view: asks the user in the print dialog, then prints. While a
// run is in progress a new request fails at once with the code "busy".
void print_view(Host& host, const PrintRequest& request, PrintDone done);

// The view's "print" signal (window.print of a frame, which the host script
// does not replace): handled here, through the same dialog.
gboolean on_print_requested(WebKitWebView* view, WebKitPrintOperation* operation, gpointer host);

// Ends the run in progress, if any, as failed with `why` (the window is
// going): its page hears so, its dialog and files go.
void end_print_run(Host& host, const HostError& why);
// Ends the run in progress, if any, as cancelled: the user chose to quit
// without it. Nothing of it is printed or written from here.
void cancel_print_run(Host& host);

// The folder of the print runs' temporary files, and clearing away at start
// what the runs of ended processes (a crash, a kill) left there and in the
// temporary folder, where runs go when the print folder cannot take them. A
// run's own folder goes with the run.
std::string print_temp_root();
void remove_abandoned_print_runs();

// The user pressed Print and the printout is not yet printed or with the
// printer: quitting now would lose it.
bool print_in_flight(const Host& host);

// Printing to a file: the name (without its folder) of the file the run in
// progress writes, which stays as it was until the whole printout takes its
// place. "" when the run prints on a printer, or none runs.
std::string print_file_in_flight(const Host& host);

// How far the print jobs sent to a printer have got, as far as quitting is
// concerned, the run in progress's and those of runs that ended before the
// printer answered (its time limit): the worst of them. The host follows
// each job until the printer has taken or refused it; one whose run has
// ended is told as Activity::PrintJobAnswered.
enum class PrintJobState {
  None,         // no job on its way, or the printer has answered
  Unsent,       // part of a job has not left Orvane yet: quitting drops it
  Unconfirmed,  // all of it has left, the printer has not answered: it may print whatever Orvane does
};
PrintJobState print_job_state(Host& host);

// Stops sending what has not left Orvane of the jobs on their way (the
// application is ending): the printer never gets the whole of such a job,
// and prints nothing of it, even after the application has gone.
void stop_unsent_print_jobs(Host& host);

}  // namespace orvane
