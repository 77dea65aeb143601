// The page comes back by itself after the engine's content process ended. How and how soon is the core's
// decision (CrashReloadPolicy, through the settings' recover_after_crash): a reload of the page that was
// shown, or the start address when no load had committed yet; at once the first time, spaced out while
// losses keep repeating. A recovery that waits is dropped when a load commits meanwhile.
#include <optional>
#include <string>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/web_view_handlers.hpp"

namespace vantrel::platform::gtk {
namespace {

struct CrashState {
  WebKitWebView* view;  // not owned: the view owns this state
  std::function<CrashRecovery(bool)> recover;
  std::string start_url;
  bool page_committed = false;
  guint timer = 0;
  PendingCrashRecovery pending{};

  ~CrashState() { stop_timer(); }

  void stop_timer() {
    if (timer)
      g_source_remove(timer);
    timer = 0;
  }
};

void apply(CrashState& state, CrashRecovery::Step step) {
  if (step == CrashRecovery::Step::kLoadStartAddress) {
    webkit_web_view_load_uri(state.view, state.start_url.c_str());
  } else {
    webkit_web_view_reload(state.view);
  }
}

gboolean recover_later(gpointer data) {
  auto* state = static_cast<CrashState*>(data);
  state->timer = 0;
  if (auto step = state->pending.on_delay_over())
    apply(*state, *step);
  return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED)
    return;
  auto* state = static_cast<CrashState*>(data);
  state->page_committed = true;
  if (state->pending.on_load_committed())
    state->stop_timer();
}

// The core's answer; a failure inside it leaves the page as it is rather than unwinding into the engine.
std::optional<CrashRecovery> answer(const CrashState& state) {
  if (!state.recover) {
    return CrashRecovery{state.page_committed ? CrashRecovery::Step::kReload
                                              : CrashRecovery::Step::kLoadStartAddress};
  }
  try {
    return state.recover(state.page_committed);
  } catch (...) {
    return std::nullopt;
  }
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* state = static_cast<CrashState*>(data);
  if (state->pending.waiting())
    return;  // a recovery is already on its way
  auto recovery = answer(*state);
  if (!recovery)
    return;
  if (recovery->delay.count() <= 0) {
    apply(*state, recovery->step);
    return;
  }
  state->pending.wait(recovery->step);
  state->timer = g_timeout_add(static_cast<guint>(recovery->delay.count()), recover_later, state);
}

}  // namespace

void attach_crash_reload(WebKitWebView* view, const WebViewSettings& settings) {
  auto* state = new CrashState{view, settings.recover_after_crash, settings.start_url};
  // Owned by the view and freed when it is finalised, after its signal handlers are gone.
  g_object_set_data_full(G_OBJECT(view), "vantrel-crash-recovery", state,
                         [](gpointer data) { delete static_cast<CrashState*>(data); });
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), state);
}

}  // namespace vantrel::platform::gtk
