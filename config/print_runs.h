// The folders a print run keeps its pages in, under a print folder of the
// application's own ($XDG_CACHE_HOME/orvane/print).
//
// A run's folder belongs to the process that made it for as long as that
// process lives: it holds a lock on the folder (released by the system when
// the process ends, however it ends). So several Orvane processes can share
// one print folder: each removes its own run when the run ends, and what a
// start clears away are only the folders whose process is gone.
//
// Nothing here follows a symbolic link: the print folder must be a real
// folder of the user's own, entries are opened without following links, and
// only entries named as runs are named ("run-" and six letters or digits)
// are ever removed.
//
// Pure POSIX, no GTK: host/printing.cpp uses it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace orvane {

// "run-" followed by the six letters or digits mkdtemp puts there.
bool is_print_run_name(std::string_view name);

// One run's folder, locked by this process from creation until it is
// removed (by remove() or the destructor). Move-only.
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
  // (a link, a file, someone else's), the run goes to a fresh private folder
  // in the system's temporary folder instead: nothing is written through
  // the link. On failure returns an empty folder and sets `error_number`.
  static PrintRunFolder create(const std::string& root, int& error_number);

  bool empty() const { return fd_ < 0; }
  const std::string& path() const { return path_; }

  // Removes the folder and what it holds (never through a link) and lets
  // go of its lock. Safe to call more than once.
  void remove();

 private:
  PrintRunFolder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_ = -1;  // the folder, open and locked
};

// Removes the runs in `root` whose process has ended (their folder is not
// locked); leaves everything else alone: runs of living processes, entries
// not named as runs, and the whole of a `root` that is not a real folder of
// this user's. Answers how many runs it removed.
int remove_abandoned_print_runs(const std::string& root);

}  // namespace orvane
