#include "fatal.h"

#include <cstdio>
#include <unistd.h>

namespace orvane {

void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  // No exit handlers: WebKit's and GTK's may run against half-built state.
  _exit(kFatalExitStatus);
}

}  // namespace orvane
