// Platform interface: the native application object and its main-thread event loop.
// One implementation per backend (gtk/, cocoa/) and a recording double in tests/.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/result.hpp"

namespace vantrel::platform {

// What the native application reports to the core. Called on the main thread only.
class LoopHandler {
 public:
  virtual ~LoopHandler() = default;

  // The launch notification (applicationDidFinishLaunching: / GApplication "activate").
  virtual void did_finish_launching() = 0;
  // The system is terminating the application (terminate: / the Quit action): last chance to report exit.
  virtual void will_terminate() = 0;
  // One pass of the loop: the backend calls it after it was woken (wake_event_loop) or after a native event.
  virtual void loop_pass() = 0;
  // The user reopened the running application. Returns the answer for the system.
  virtual bool reopen(bool has_visible_windows) = 0;
  // Addresses handed to the application by the system, as absolute texts.
  virtual void open_urls(const std::vector<std::string>& urls) = 0;
  virtual bool will_continue_user_activity(std::string_view activity_type) = 0;
  virtual bool continue_user_activity(std::string_view activity_type,
                                      const std::optional<std::string>& web_page_url) = 0;
  // A window's close button (or Close Window) was used. The window stays until the core closes it.
  virtual void window_close_requested(std::string_view label) = 0;
  // A window is gone (after close_window).
  virtual void window_destroyed(std::string_view label) = 0;
};

// Creates the shared native application with `handler` as its delegate; main thread only.
Result<void> create_event_loop(LoopHandler& handler);
// Runs the loop until stop_event_loop(). Calls handler.did_finish_launching() once, inside the run.
void run_event_loop();
// Ends run_event_loop() at once (stop: plus an application-defined event at the head of the queue).
void stop_event_loop();
// From any thread: makes the main loop run one more pass soon. Safe before the loop runs.
void wake_event_loop();

// The launch steps.
void set_regular_activation_policy();
void order_front_visible_windows();
void activate_ignoring_other_apps();

// Terminate the application as the Quit command does: handler.will_terminate(), then exit status 0.
[[noreturn]] void terminate_application();

}  // namespace vantrel::platform
