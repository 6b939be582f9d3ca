// Replacing a file's contents so that readers see either the old file or the
// whole new one, and a failed write leaves the old file untouched.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "host_error.h"

namespace orvane {

// Writes to a temporary file in the target's folder, syncs it, then renames
// it over the target. `path` is a resolved path (see resolve_path): no link
// on the way is followed, and a link in it, or as the target itself, makes
// the write fail, so what is written is exactly what was checked. An existing
// file keeps its permission bits. On failure the temporary file is removed,
// `error` says why, `cause` (when given) receives the errno of the failing
// step, and the target is as it was (unless only the last step, syncing the
// folder after the rename, failed). Success means the new contents and the
// new name have both been synced to the disk.
//
// The temporary file has no name while it is written (O_TMPFILE), so a
// process killed mid-write leaves nothing behind. Where the file system
// cannot do that, it is named ".NAME.orvane-tmp-PID-XXXXXX"; each write first
// removes such files of processes that no longer run.
//
// A write running on another thread can be called off with `commit` (when
// given): once cancel() has returned, on any thread, the write never
// replaces the target (it fails, and leaves the target as it was).
class WriteCommit;
bool write_file_atomically(const std::string& path, const void* data, std::size_t size, HostError& error,
                           int* cause = nullptr, WriteCommit* commit = nullptr);
bool write_file_atomically(const std::string& path, const void* data, std::size_t size, std::string& error,
                           int* cause = nullptr);

class WriteCommit {
 public:
  void cancel() {
    const std::lock_guard<std::mutex> hold(mutex_);
    cancelled_ = true;
  }
  // Runs `replace` (the step that puts the new file in the target's place)
  // unless the write is called off, and holds cancel() off while it runs.
  // Answers whether it ran.
  template <typename Replace>
  bool unless_cancelled(Replace replace) {
    const std::lock_guard<std::mutex> hold(mutex_);
    if (cancelled_) return false;
    replace();
    return true;
  }

 private:
  std::mutex mutex_;
  bool cancelled_ = false;
};

// The part of a temporary file's name that says which process wrote it:
// the process id in ".NAME.orvane-tmp-PID-XXXXXX", or 0 for any other name.
long temporary_file_owner(const std::string& name);

}  // namespace orvane
