/*
 * Stands in for the platform layer in tests: functions note their calls in order in one
 * process-wide record, and its fields decide which of them fail. The event loop is imitated
 * without a real one: create_event_loop stores the handler, and run_event_loop drives it through
 * launch, the scripted steps and the passes asked for by wake-ups. It needs a successful
 * create_event_loop first.
 */
#include "recording_platform.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

#include "platform/about_panel.hpp"
#include "platform/assistive_technology.hpp"
#include "platform/child_watch.hpp"
#include "platform/menu_bar.hpp"
#include "platform/notice.hpp"

namespace vantrel {
namespace testing {

namespace {
// Null until first use. A reset deletes the object and makes a new one, so references obtained
// earlier must not be used after it.
RecordingPlatform* g_platform = nullptr;
}

RecordingPlatform& recording_platform() {
  if (!g_platform)
    g_platform = new RecordingPlatform();
  return *g_platform;
}

void reset_recording_platform() {
  delete g_platform;
  g_platform = new RecordingPlatform();
}

// The flag is cleared before the pass, so a wake-up made during the pass leads to another one.
// Several wake-ups before a pass merge into one, and a stop leaves a pending one unserved.
void RecordingPlatform::pump() {
  while (wake_pending && !stopped) {
    wake_pending = false;
    handler->loop_pass();
  }
}

}  // namespace testing

namespace platform {
using testing::recording_platform;

// The call is noted even when it fails, but the handler is then left unset. Only its address is
// kept, so it must outlive the loop.
Result<void> create_event_loop(LoopHandler& handler) {
  auto& p = recording_platform();
  p.calls.push_back("create_event_loop");
  if (p.fail_create_event_loop)
    return make_error("Runtime", "no event loop");
  p.handler = &handler;
  return {};
}

void run_event_loop() {
  auto& p = recording_platform();
  p.calls.push_back("run_event_loop");
  p.handler->did_finish_launching();
  // One pass follows the launch even if nothing asked for it.
  p.wake_pending = true;
  p.pump();
  for (auto& step : p.script) {
    // Once a step or its passes have stopped the loop, the remaining steps are skipped.
    if (p.stopped)
      break;
    step(*p.handler);
    p.pump();
  }
  p.calls.push_back("run_event_loop returned");
}

void stop_event_loop() {
  auto& p = recording_platform();
  p.calls.push_back("stop_event_loop");
  // This only sets a flag; the pass or step in progress still runs to its end.
  p.stopped = true;
}

// Without a main loop to return to, the double collects the child at once.
void watch_child(pid_t pid, std::function<void(int wait_status)> on_exit) {
  recording_platform().calls.push_back("watch_child");
  int status = 0;
  // An interrupted wait is tried again. On any other failure the callback is not called.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return;
  }
  // This passes the raw wait status, not the exit code, and does so before watch_child returns.
  on_exit(status);
}

void wake_event_loop() {
  recording_platform().wake_pending = true;
}

void set_regular_activation_policy() {
  recording_platform().calls.push_back("set_regular_activation_policy");
}
void order_front_visible_windows() {
  recording_platform().calls.push_back("order_front_visible_windows");
}
void activate_ignoring_other_apps() {
  recording_platform().calls.push_back("activate_ignoring_other_apps");
}

void terminate_application() {
  auto& p = recording_platform();
  p.calls.push_back("terminate_application");
  p.handler->will_terminate();
  // The process really ends here, after the handler has been told, so control never returns to the
  // caller.
  std::exit(0);
}

std::optional<std::string> running_application_name() {
  return recording_platform().application_name;
}

Result<void> install_menu_bar(const menu::ApplicationMenu& bar) {
  auto& p = recording_platform();
  p.calls.push_back("install_menu_bar");
  if (p.menu_bar_error)
    return make_error("Menu", *p.menu_bar_error);
  // A copy is kept, and only on success.
  p.installed_menu = bar;
  return {};
}

void show_about_panel(const menu::AboutPanelInfo& info) {
  auto& p = recording_platform();
  p.calls.push_back("show_about_panel");
  p.about_panels_shown.push_back(info);
}

Result<WindowId> create_window(const WindowSettings& settings) {
  auto& p = recording_platform();
  p.calls.push_back("create_window " + settings.label);
  if (p.fail_create_window)
    return make_error("Runtime", "failed to create window");
  p.open_windows.push_back(settings.label);
  // Identifiers count from 1: the first window gets 1, the second 2.
  return static_cast<WindowId>(p.open_windows.size());
}

void close_window(WindowId id) {
  auto& p = recording_platform();
  // The label is copied because the handler may open a window, and a growing list would invalidate
  // a reference. The entry stays in the list after closing, so later identifiers neither shift nor
  // repeat.
  std::string label = p.open_windows.at(id - 1);
  p.calls.push_back("close_window " + label);
  p.handler->window_destroyed(label);
}

Result<void> create_web_view(WindowId, const WebViewSettings& settings) {
  auto& p = recording_platform();
  p.calls.push_back("create_web_view " + settings.label + " " + settings.start_url);
  if (p.web_view_error)
    return make_error("Runtime", *p.web_view_error);
  p.web_views.push_back(settings);
  return {};
}

void show_notice(WindowId, const NoticeContent& content, std::chrono::milliseconds, std::function<void()>,
                 std::function<void()>) {
  // The duration and both callbacks are dropped, so a notice never expires or answers by itself.
  recording_platform().calls.push_back("show_notice " + content.message);
}

void load_in_web_view(WindowId, const std::string& address) {
  recording_platform().calls.push_back("load_in_web_view " + address);
}

std::string web_view_address(WindowId) {
  recording_platform().calls.push_back("web_view_address");
  return {};
}

void copy_to_clipboard(const std::string& text) {
  recording_platform().calls.push_back("copy_to_clipboard " + text);
}

bool screen_readers_reach_pages() {
  return recording_platform().screen_readers_reach_pages;
}

void watch_screen_reader(std::function<void(bool)> on_change) {
  auto& p = recording_platform();
  p.calls.push_back("watch_screen_reader");
  // The callback is stored, not called, so a test can report a change when it chooses.
  p.screen_reader_watches.push_back(std::move(on_change));
}

}  // namespace platform
}  // namespace vantrel
