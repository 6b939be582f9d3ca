// The autosave the host keeps for the page (autosave_commands.cpp).
#pragma once

#include <string>

#include "command_call.h"
#include "config/autosave_store.h"
#include "config/host_error.h"

namespace orvane {

struct Host;

// One write of the page's autosave.
struct AutosaveJob {
  Host* host = nullptr;
  CommandCallPtr call;  // touched on the main thread only
  std::string folder;
  std::string text;
  bool ok = false;
  HostError error;  // why it failed
};

// The stored autosave in `folder` at start. An unreadable one has been moved
// aside (StoredAutosave::kept_as) before anything could write over it.
StoredAutosave read_stored_autosave(const std::string& folder);

// A write is running or waiting: quitting waits for it.
bool autosave_writes_pending(const Host& host);

}  // namespace orvane
