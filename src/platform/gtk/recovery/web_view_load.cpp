// Failed loads of the main frame on WebKitGTK: the engine's own error page is replaced by the core's
// built-in page (LoadRecovery), and the failed address is loaded again when the core says: on a timer,
// sooner when the system's network changes. Nothing here runs while the dashboard is shown: the timer and
// the network watch exist only while the core says that the built-in page waits, and any navigation that
// leaves the page (back or forward, from the engine's cache too, a link, a new load) ends them.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/gtk/web_view_handlers.hpp"
#include "window/recovery/load_recovery.hpp"

namespace vantrel::platform::gtk {
namespace {

constexpr char kStateKey[] = "vantrel-load-recovery";

struct LoadState {
  WebKitWebView* view;  // not owned: this state ends with the view
  std::shared_ptr<LoadRecovery> recovery;
  std::string failed_url;  // what the built-in page stands for
  std::string retry_url;
  guint timer = 0;
  gulong network_handler = 0;
  // The built-in page is on its way: its commit is not the arrival of a dashboard page.
  bool builtin_pending = false;
  // A retry fell due before the built-in page arrived; it starts once the page is there, so the page's
  // commit is never mistaken for the dashboard's.
  bool retry_when_shown = false;
  // A load of our own (the built-in page, a retry) was asked for and has not started yet: its start is
  // not the user leaving the page.
  bool own_start = false;

  ~LoadState() { stop_waiting(); }

  void stop_waiting() {
    if (timer) {
      g_source_remove(timer);
      timer = 0;
    }
    if (network_handler) {
      g_signal_handler_disconnect(g_network_monitor_get_default(), network_handler);
      network_handler = 0;
    }
  }
};

LoadState* state_of(WebKitWebView* view) {
  return static_cast<LoadState*>(g_object_get_data(G_OBJECT(view), kStateKey));
}

LoadErrorKind kind_of_io_error(int code) {
  switch (code) {
    case G_IO_ERROR_CANCELLED:
      return LoadErrorKind::Cancelled;
    case G_IO_ERROR_CONNECTION_REFUSED:
      return LoadErrorKind::ConnectionRefused;
    case G_IO_ERROR_TIMED_OUT:
      return LoadErrorKind::TimedOut;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_HOST_UNREACHABLE:
      return LoadErrorKind::Offline;
    case G_IO_ERROR_HOST_NOT_FOUND:
      return LoadErrorKind::NameNotResolved;
    case G_IO_ERROR_CONNECTION_CLOSED:  // also the broken pipe
    case G_IO_ERROR_NOT_CONNECTED:
      return LoadErrorKind::ConnectionReset;
    default:
      return LoadErrorKind::Other;
  }
}

// The engine reports its own cancellations (a newer navigation, an ignored response or action) in its
// network and policy domains, and the network library's errors in their own domains.
LoadErrorKind kind_of(const GError* error) {
  if (!error)
    return LoadErrorKind::Other;
  if (error->domain == WEBKIT_NETWORK_ERROR)
    return error->code == WEBKIT_NETWORK_ERROR_CANCELLED ? LoadErrorKind::Cancelled : LoadErrorKind::Other;
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
      error->domain == WEBKIT_MEDIA_ERROR)
    return LoadErrorKind::Cancelled;
  if (error->domain == G_IO_ERROR)
    return kind_of_io_error(error->code);
  if (error->domain == G_RESOLVER_ERROR)
    return LoadErrorKind::NameNotResolved;
  if (error->domain == G_TLS_ERROR && error->code == G_TLS_ERROR_CERTIFICATE_REQUIRED)
    return LoadErrorKind::ClientCertificateMissing;
  if (error->domain == G_TLS_ERROR)
    return error->code == G_TLS_ERROR_BAD_CERTIFICATE ? LoadErrorKind::UntrustedCertificate
                                                      : LoadErrorKind::Tls;
  return LoadErrorKind::Other;
}

// A reload or a new load, as the core says (a reload keeps a retry that fails again in the built-in page's
// own history entry).
void retry(LoadState& state) {
  const char* shown = webkit_web_view_get_uri(state.view);
  RetryLoad load;
  try {
    load = state.recovery->on_retry_started(shown ? shown : "");
  } catch (...) {
    return;  // left as it was: "Try again" still works
  }
  state.own_start = true;
  if (load.how == RetryLoad::How::kReload) {
    webkit_web_view_reload(state.view);
  } else {
    webkit_web_view_load_uri(state.view, load.url.c_str());
  }
}

// The timer and the network watch exist exactly while the core says that a retry is due or under way.
void follow_core(LoadState& state) {
  bool waits = false;
  try {
    waits = state.recovery->waits();
  } catch (...) {
  }
  if (!waits)
    state.stop_waiting();
}

gboolean on_retry_due(gpointer data) {
  auto* state = static_cast<LoadState*>(data);
  state->timer = 0;
  if (state->builtin_pending) {
    state->retry_when_shown = true;
  } else {
    retry(*state);
  }
  return G_SOURCE_REMOVE;
}

void retry_in(LoadState& state, std::chrono::milliseconds delay) {
  if (state.timer)
    g_source_remove(state.timer);
  state.timer =
      g_timeout_add(static_cast<guint>(std::max<std::int64_t>(delay.count(), 0)), on_retry_due, &state);
}

void on_network_changed(GNetworkMonitor*, gboolean, gpointer data) {
  auto* state = static_cast<LoadState*>(data);
  std::optional<std::chrono::milliseconds> delay;
  try {
    delay = state->recovery->on_network_changed();
  } catch (...) {
    return;  // the timer still brings the page back
  }
  if (delay)
    retry_in(*state, *delay);
}

// Shows the built-in page for a failed load of `uri`, or leaves the window as it is when the core sees no
// failure in it. Either way the engine's own error page never appears.
void handle_failure(WebKitWebView* view, LoadErrorKind kind, const char* uri) {
  LoadState* state = state_of(view);
  if (!state)
    return;
  std::optional<UnreachablePage> page;
  try {
    page = state->recovery->on_load_failed(kind, uri ? uri : "");
    if (page) {
      state->failed_url = page->failed_url;
      state->retry_url = page->retry_url;
    }
  } catch (...) {
    return;  // nothing better to show than what is there
  }
  if (!page) {
    follow_core(*state);  // a retry that ended cancelled stops the waiting
    return;
  }
  state->builtin_pending = true;
  state->retry_when_shown = false;
  state->own_start = true;
  // Loaded as the content of the address that failed, which is what the engine does for its own error
  // page: no request is made, no navigation policy is asked, and no address leads to this page.
  webkit_web_view_load_alternate_html(view, page->html.c_str(), page->failed_url.c_str(), nullptr);
  if (!page->retry_in) {
    state->stop_waiting();  // only "Try again" loads it again
    return;
  }
  retry_in(*state, *page->retry_in);
  if (!state->network_handler) {
    state->network_handler = g_signal_connect(g_network_monitor_get_default(), "network-changed",
                                              G_CALLBACK(on_network_changed), state);
  }
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* failing_uri, GError* error,
                        gpointer) {
  LoadState* state = state_of(view);
  if (state && state->builtin_pending) {
    // The built-in page itself did not arrive: a retry waiting for it goes ahead, and its outcome
    // decides what comes next. Otherwise the timer still runs.
    state->builtin_pending = false;
    if (std::exchange(state->retry_when_shown, false))
      retry(*state);
    return TRUE;
  }
  // A server that wanted a client certificate may end the handshake in many ways, and a cancelled PIN
  // request ends the load as cancelled: the window knows that the load went without a certificate.
  LoadErrorKind kind =
      take_missing_client_certificate(view) ? LoadErrorKind::ClientCertificateMissing : kind_of(error);
  handle_failure(view, kind, failing_uri);
  return TRUE;
}

// An untrusted certificate is never accepted: the load fails like any other, with the reason said.
gboolean on_load_failed_with_tls_errors(WebKitWebView* view, const char* failing_uri, GTlsCertificate*,
                                        GTlsCertificateFlags, gpointer) {
  handle_failure(view, LoadErrorKind::UntrustedCertificate, failing_uri);
  return TRUE;
}

// The built-in page is content given to the engine, with no HTTP status; every page of the dashboard has
// one. The status tells them apart even when the built-in page never arrived (a newer load replaced it,
// or its content process ended).
bool shows_server_answer(WebKitWebView* view) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
  return response && webkit_uri_response_get_status_code(response) != 0;
}

// A navigation that is not one of ours leaves the built-in page: whatever waited for a retry ends, so
// nothing loads the failed address behind the user's back. The engine reports the start of every main-frame
// navigation here, a page restored from its back/forward cache included.
void on_load_started(LoadState& state, const char* uri) {
  bool own =
      std::exchange(state.own_start, false) && uri && (state.failed_url == uri || state.retry_url == uri);
  if (own)
    return;
  state.builtin_pending = false;
  state.retry_when_shown = false;
  try {
    state.recovery->on_left();
  } catch (...) {
  }
  state.stop_waiting();
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  LoadState* state = state_of(view);
  if (!state)
    return;
  if (event == WEBKIT_LOAD_STARTED) {
    on_load_started(*state, webkit_web_view_get_uri(view));
    return;
  }
  if (event != WEBKIT_LOAD_COMMITTED)
    return;
  bool builtin = state->builtin_pending && !shows_server_answer(view);
  state->builtin_pending = false;
  if (builtin) {
    if (state->retry_when_shown) {
      state->retry_when_shown = false;
      retry(*state);
    }
    return;
  }
  // The server answered: the dashboard is back, and nothing waits any more.
  try {
    state->recovery->on_page_shown();
  } catch (...) {
  }
  state->stop_waiting();
}

gboolean go_back_later(gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  if (webkit_web_view_can_go_back(view))
    webkit_web_view_go_back(view);
  return G_SOURCE_REMOVE;
}

}  // namespace

bool take_back_to_dashboard(WebKitWebView* view, WebKitNavigationAction* action, const char* uri) {
  LoadState* state = state_of(view);
  if (!state || !uri ||
      webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
    return false;
  bool back = false;
  try {
    back = state->recovery->goes_back_instead(uri, webkit_web_view_can_go_back(view) != FALSE);
  } catch (...) {
    return false;  // the link then loads the start address
  }
  if (!back)
    return false;
  // Not from inside the engine's policy question: once it has its answer.
  g_idle_add_full(G_PRIORITY_DEFAULT, go_back_later, g_object_ref(view), g_object_unref);
  return true;
}

void attach_load_recovery(WebKitWebView* view, const WebViewSettings& settings) {
  if (!settings.load_recovery)
    return;
  g_object_set_data_full(G_OBJECT(view), kStateKey, new LoadState{view, settings.load_recovery, {}, {}},
                         [](gpointer data) { delete static_cast<LoadState*>(data); });
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_load_failed_with_tls_errors), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace vantrel::platform::gtk
