#pragma once

#include "host_state.h"

namespace orvane {

// "decide-policy" of the page's view: navigation never leaves the
// application's pages.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer host);

}  // namespace orvane
