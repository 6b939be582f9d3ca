// The host has no recovery path: a failure prints one message on stderr and
// ends the process with a fixed status that scripts can tell from a crash.
#pragma once

#include <string>

namespace orvane {

inline constexpr int kFatalExitStatus = 101;

[[noreturn]] void fatal(const std::string& message);

}  // namespace orvane
