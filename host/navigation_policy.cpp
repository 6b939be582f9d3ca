/*
 * Decides for each navigation or new window whether the view loads it, another program opens it or
 * nothing happens. The handler gathers the address and how the navigation began, and
 * navigation_verdict chooses.
 */
#include "navigation_policy.h"

#include "navigation_rules.h"
#include "shell_open.h"
#include "test_hooks.h"

namespace orvane {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // A response decision is not a navigation decision, so the cast below would not fit it.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // WebKit's default
  auto* host = static_cast<Host*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  // A link counts as followed only when a user gesture caused the click.
  const bool followed_link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                             webkit_navigation_action_is_user_gesture(action);
  switch (navigation_verdict(uri ? uri : "", new_window, followed_link)) {
    case NavigationVerdict::Allow:
      webkit_policy_decision_use(decision);
      return TRUE;
    case NavigationVerdict::OpenOutside:
      open_outside(*host, uri, [](const std::string& error) {
        if (!error.empty()) g_warning("link not opened: %s", error.c_str());
      });
      break;
    case NavigationVerdict::Refuse:
      g_debug("navigation refused: %s", uri ? uri : "");
      record_refused_navigation(uri);
      break;
  }
  // An address opened outside must not load in the view as well, so both remaining verdicts end
  // here. TRUE tells WebKit the decision is made.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace orvane
