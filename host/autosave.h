// The autosave the host keeps for the page (autosave_commands.cpp).
#pragma once

#include <optional>
#include <string>

namespace orvane {

// The stored autosave in `folder`, as the page may get it, or nothing.
std::optional<std::string> read_stored_autosave(const std::string& folder);

}  // namespace orvane
