// Replacing a file's contents so that readers see either the old file or the
// whole new one, and a failed write leaves the old file untouched.
#pragma once

#include <cstddef>
#include <string>

namespace orvane {

// Writes to a temporary file beside the target, syncs it, then renames it
// over the target. A symbolic link is followed, so the link stays a link. An
// existing file keeps its permission bits. On failure the temporary file is
// removed, `error` says why, and the target is as it was.
bool write_file_atomically(const std::string& path, const void* data, std::size_t size, std::string& error);

}  // namespace orvane
