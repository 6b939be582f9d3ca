// The application context: everything compiled in, gathered once at start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app_config.h"
#include "asset_table.h"

namespace orvane {

struct AppContext {
  AppConfig config;
  const AssetTable* assets = nullptr;
  // The application page, decompressed once at start.
  KeptAsset page;
  // Default window icon, 32 x 32 RGBA.
  int icon_size = 0;
  std::vector<std::uint8_t> icon_rgba;
  // Hashes that could be added to the policy; none are used.
  std::vector<std::string> script_hashes, style_hashes;
  bool expose_script_interface = true;
};

// Throws when the context cannot be built (e.g. the table has no readable
// application page).
AppContext build_context();

// Runs build_context on a thread with an 8 MiB stack, runs `meanwhile` on the
// calling thread, then waits for the context; ends the process on either
// failure (before `meanwhile` when the thread cannot start).
AppContext build_context_on_thread(const std::function<void()>& meanwhile);

}  // namespace orvane
