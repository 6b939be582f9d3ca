#pragma once

#include "host_state.h"

namespace orvane {

// Answers the orvane: scheme from the compiled-in asset table.
void register_asset_scheme(Host& host);

}  // namespace orvane
