// Commands from the page: each message {cmd, args} is checked against the
// host's command table and the caller, then handed to the command's own
// function, which settles the page's promise.
#pragma once

#include "host_state.h"

namespace orvane {

void connect_command_handler(Host& host, const char* handler_name);

}  // namespace orvane
