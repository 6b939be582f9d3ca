// The folders a print run keeps its pages in, under a print folder of the
// application's own ($XDG_CACHE_HOME/orvane/print).
//
// A run's folder belongs to the process that made it for as long as that
// process lives. The run holds a lock on a file of its own in the folder,
// opened for writing (the only kind of lock a network file system, NFS or
// CIFS, grants), which the system releases when the process ends, however it
// ends. Beside the lock the file names its owner (the machine's boot, the
// process, the time it started and the process ids it sees), so that where
// no lock can be had at all a run of a process that is gone can still be
// told from a living one. Where folders can be locked, the run also locks
// its folder, from before anything is in it until it ends: a run being made
// has no owner file yet, and older builds judged runs by that lock. So
// several Orvane processes can share one print folder: each removes its own
// run when the run ends, and what a start clears away are only the runs
// shown to be abandoned.
//
// Where the print folder cannot be locked, the run goes to a private folder
// in the system's temporary folder (usually a local disk), locked there if it
// can be, else without a lock: a print never fails for want of a lock. Only
// another process holding a lock means "taken".
//
// Nothing here follows a symbolic link: the print folder must be a real
// folder of the user's own, entries are opened without following links, and
// only entries named as runs ("run-" and six letters or digits; in the
// temporary folder "orvane-print-" and six) are ever removed.
//
// Pure POSIX, no GTK: host/printing.cpp uses it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace orvane {

// "run-" followed by the six letters or digits mkdtemp puts there.
bool is_print_run_name(std::string_view name);
// "orvane-print-" and six: a run in the temporary folder.
bool is_fallback_print_run_name(std::string_view name);

// One run's folder, this process's from creation until it is removed (by
// remove() or the destructor). Move-only.
class PrintRunFolder {
 public:
  PrintRunFolder() = default;
  ~PrintRunFolder() { remove(); }
  PrintRunFolder(PrintRunFolder&& other) noexcept;
  PrintRunFolder& operator=(PrintRunFolder&& other) noexcept;
  PrintRunFolder(const PrintRunFolder&) = delete;
  PrintRunFolder& operator=(const PrintRunFolder&) = delete;

  // Makes a new run folder in `root` (making `root` too, 0700, when it is
  // missing). When `root` is there but is not a real folder of this user's
  // (a link, a file, someone else's), or cannot be locked, the run goes to a
  // fresh private folder in the system's temporary folder ($TMPDIR or /tmp)
  // instead: nothing is written through the link. On failure returns an
  // empty folder and sets `error_number` to the cause.
  static PrintRunFolder create(const std::string& root, int& error_number);

  bool empty() const { return folder_ < 0; }
  const std::string& path() const { return path_; }
  // Whether the run holds its lock (false: known by its owner record only).
  bool locked() const { return locked_; }

  // Removes the folder and what it holds (never through a link) and lets
  // go of its lock. Safe to call more than once.
  void remove();

 private:
  enum class Made { Yes, NoLock, No };
  // Makes a run in the open folder `parent_fd` (named `parent`), its name
  // `stem` and six more; without a lock only when `unlocked_too`.
  static Made make_in(int parent_fd, const std::string& parent, std::string_view stem, bool unlocked_too,
                      PrintRunFolder& run, int& error_number);
  PrintRunFolder(std::string path, int parent, int folder, int owner, bool locked)
      : path_(std::move(path)), parent_(parent), folder_(folder), owner_(owner), locked_(locked) {}
  std::string path_;
  int parent_ = -1;  // the folder it was made in, open
  int folder_ = -1;  // the folder, open (and locked, where folders can be)
  int owner_ = -1;   // its owner file, open for writing (and locked)
  bool locked_ = false;
};

// Removes the runs in `root` that are abandoned: their folder's lock and
// their owner file's lock are free, or, where no lock can be had, their
// owner record names a process of this boot, seen with this process's ids,
// that has ended (a run without an owner file, an older build's, by its
// folder's lock; an empty one in any case). Leaves everything else alone:
// runs of living processes and runs being made, runs it cannot judge (a
// record of another machine or of a process in another pid namespace),
// entries not named as runs, and the whole of a `root` that is not a real
// folder of this user's. Answers how many runs it removed.
int remove_abandoned_print_runs(const std::string& root);

// The same for this user's runs in the temporary folder ($TMPDIR or /tmp).
int remove_abandoned_fallback_print_runs();

// How runs lock their owner file: flock unless a test puts in its own (a
// lock that fails as a network file system's does); nullptr puts flock back.
using PrintRunLock = int (*)(int fd, int operation);
void set_print_run_lock(PrintRunLock lock);

}  // namespace orvane
