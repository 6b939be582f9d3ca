/*
 * Unsets those variables of kInspectorVariables that are present and collects their names in the
 * table's order.
 */
#include "inspector_env.h"

#include <cstdlib>

namespace orvane {

std::vector<std::string> clear_inspector_variables() {
  std::vector<std::string> cleared;
  for (const char* name : kInspectorVariables) {
    if (!std::getenv(name)) continue;
    unsetenv(name);
    cleared.emplace_back(name);
  }
  return cleared;
}

}  // namespace orvane
