// How printing and the autosave writer tell the host that their activity
// has ended, without knowing who waits for it (the quit does: quit.h).
#pragma once

#include <functional>

#include "config/host_error.h"

namespace orvane {

enum class Activity {
  Printing,          // a print run is over
  PrintJobAnswered,  // the printer took or refused a job whose run had ended (its time limit)
  AutosaveWrites,    // no autosave write runs or waits any more
};

// `failure` is null when the activity ended as it should (printed; taken by
// the printer; the newest write on the disk), else why it did not.
using ActivityEnded = std::function<void(Activity, const HostError* failure)>;

}  // namespace orvane
