// Navigation on WebKitGTK: every navigation and new-window action of every frame goes to the core's
// decision, and so does every response; new windows and downloads lead nowhere, and the core is told of
// each such refusal so the window can say so.
#include <string>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/navigation_scripts.hpp"
#include "platform/gtk/web_view_handlers.hpp"
#include "window/navigation/download_link_mark.hpp"
#include "window/navigation/response_policy.hpp"

namespace vantrel::platform::gtk {
namespace {

// The script world and message handler of the download guard (src/window/bridge/scripts/download_guard.js).
constexpr const char* kGuardWorld = "vantrel-download-guard";
constexpr const char* kGuardHandler = "vantrelDownloadGuard";
constexpr const char* kStateKey = "vantrel-navigation";
constexpr const char* kSessionGuardKey = "vantrel-download-cancel";

struct NavigationState {
  std::function<bool(std::string_view)> decide;
  std::function<void(Refusal, std::string_view)> report_refusal;
  DownloadLinkMark download_link;
};

void report(NavigationState* state, Refusal refusal, const char* address) {
  if (!state || !state->report_refusal || !address)
    return;
  // Telling is secondary to refusing: nothing it throws may leave the engine's callback.
  try {
    state->report_refusal(refusal, address);
  } catch (...) {
    g_warning("vantrel: a refusal notice failed");
  }
}

NavigationState* state_of(WebKitWebView* view) {
  return static_cast<NavigationState*>(g_object_get_data(G_OBJECT(view), kStateKey));
}

bool decide_action(WebKitWebView* view, NavigationState& state, WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri)
    return false;
  // A link marked for download: cancelled without asking the policy, so nothing is downloaded and
  // nothing is handed to the browser.
  if (state.download_link.take_if_marked(uri)) {
    report(&state, Refusal::FileResponse, uri);
    return false;
  }
  // "Back to the Dashboard" on the built-in page goes back in the history when it can.
  if (take_back_to_dashboard(view, action, uri))
    return false;
  return state.decide && state.decide(uri);
}

// A file (an attachment, or a type the engine cannot show) never replaces the frame's page. `ignore`
// cancels the load and keeps the page with its script state; unlike the engine's default for such
// responses it does not turn the response into a download.
bool show_response(NavigationState* state, WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  ResponseFacts facts{disposition ? disposition : "",
                      webkit_response_policy_decision_is_mime_type_supported(decision) != FALSE};
  if (decide_response(facts) == ResponseDecision::Show)
    return true;
  report(state, Refusal::FileResponse, response ? webkit_uri_response_get_uri(response) : nullptr);
  return false;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  NavigationState* state = state_of(view);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // A new-window action is decided like any other navigation; "create" then gives it no view.
      if (state && decide_action(view, *state, WEBKIT_NAVIGATION_POLICY_DECISION(decision))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      if (show_response(state, WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A sign-in pop-up where the web view has them (sign_in/sign_in_popup.cpp). Otherwise no new web view:
// window.open and target=_blank open nothing. The core hears of the address (and tells the user only of one
// that would have loaded in this window).
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  if (GtkWidget* popup = nullptr; answer_new_view(view, action, &popup))
    return popup;
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  report(state_of(view), Refusal::NewWindow, request ? webkit_uri_request_get_uri(request) : nullptr);
  return nullptr;
}

// The safety net for any download that still starts (a detached link clicked by script, a type the
// engine will not show): cancelled at once, before a destination is chosen, so no file is written.
void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

void on_guard_message(WebKitUserContentManager*, JSCValue* value, gpointer view) {
  NavigationState* state = state_of(WEBKIT_WEB_VIEW(view));
  if (!state || !jsc_value_is_string(value))
    return;
  char* text = jsc_value_to_string(value);
  state->download_link.report(text ? text : "");
  g_free(text);
}

void install_download_guard(WebKitWebView* view) {
  webkit_user_script_unref(add_world_script(view, kGuardWorld, kGuardHandler, scripts::download_guard,
                                            G_CALLBACK(on_guard_message)));
}

}  // namespace

void attach_navigation(WebKitWebView* view, const WebViewSettings& settings) {
  g_object_set_data_full(G_OBJECT(view), kStateKey,
                         new NavigationState{settings.decide_navigation, settings.report_refusal, {}},
                         [](gpointer data) { delete static_cast<NavigationState*>(data); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  // A pop-up shares its opener's session, whose guard is in place already.
  WebKitNetworkSession* session = webkit_web_view_get_network_session(view);
  if (session && !g_object_get_data(G_OBJECT(session), kSessionGuardKey)) {
    g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), nullptr);
    g_object_set_data(G_OBJECT(session), kSessionGuardKey, GINT_TO_POINTER(1));
  }
  install_download_guard(view);
}

}  // namespace vantrel::platform::gtk
