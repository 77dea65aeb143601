// Every navigation decision of the web view goes to the core's hook.
#include <memory>

#include "platform/gtk/gtk_backend.hpp"

namespace vantrel::platform::gtk {
namespace {

// Each attached view gets its own copy of the core's hook, which on_decide_policy asks about
// navigation and new-window actions. An empty hook refuses them.
struct NavigationState {
  std::function<bool(std::string_view)> decide;
};

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* state = static_cast<NavigationState*>(data);
  // A response is let through without asking the hook; it is not a navigation decision, so the
  // cast below would not fit it.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  auto* action_decision = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(action_decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  // A missing address is refused before the hook runs, since a string_view cannot be built from
  // null.
  if (uri && state->decide && state->decide(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

}  // namespace

void attach_navigation(WebKitWebView* view, const WebViewSettings& settings) {
  auto* state = new NavigationState{settings.decide_navigation};
  // The connection owns the state: GLib runs the lambda once the handler is disconnected, at the
  // latest with the view.
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(on_decide_policy), state,
      [](gpointer data, GClosure*) { delete static_cast<NavigationState*>(data); }, GConnectFlags(0));
}

}  // namespace vantrel::platform::gtk
