// Paths as the kernel will use them, and opening exactly the file that was
// checked. A path checked as text is not the path the kernel opens: a link
// inside a chosen folder, ".." after a link, or a linked home folder would
// each lead somewhere the text does not say.
#pragma once

#include <cstddef>
#include <string>

#include "host_error.h"
#include "orvane_settings.h"

namespace orvane {

// The path the kernel reaches for `path` (absolute): every existing link is
// followed, as often as the kernel would (at most 40 links in all), ".." is
// taken after the links before it, and whatever does not exist yet is kept as
// written with "." and ".." folded lexically. The result is absolute, holds
// no "." or ".." and, at the time of the call, no link. A link loop leaves
// the rest of the path as written, which no open will accept later.
std::string resolve_path(const std::string& path);

// Opens a resolved path without following any link on the way (openat2 with
// RESOLVE_NO_SYMLINKS; on kernels without it, O_NOFOLLOW on the last part).
// A link that appeared after the check makes the open fail with ELOOP.
// Returns the descriptor or -1 with errno set. `flags` gets O_CLOEXEC.
int open_resolved(const std::string& resolved, int flags, unsigned mode = 0);

// The largest file the page may read at once: config/settings.json's
// fileReadLimit, which the page's own checks read too.
inline constexpr std::size_t kMaxReadBytes = settings::kFileReadLimit;

// Reads a regular file of at most `limit` bytes from a resolved path. Refuses
// folders, devices and pipes (a read of /dev/zero or a FIFO never ends) and
// larger files, with `error` saying why in words the page can show.
bool read_resolved_file(const std::string& resolved, std::size_t limit, std::string& text, HostError& error);
bool read_resolved_file(const std::string& resolved, std::size_t limit, std::string& text, std::string& error);

}  // namespace orvane
