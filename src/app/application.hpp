// The application object: one per process, created on the main thread, alive until the process ends.
// It owns the descriptor, the start-up hook, the window registry and the loop control value, and turns
// what the native application reports (platform::LoopHandler) into application events.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/descriptor.hpp"
#include "app/events.hpp"
#include "app/loop_control.hpp"
#include "app/result.hpp"
#include "menu/application_menu.hpp"
#include "platform/application.hpp"
#include "platform/window.hpp"
#include "window/bridge/bridge_key.hpp"

namespace vantrel {

class Application;
using SetupHook = std::function<Result<void>(Application&)>;

class Application final : public platform::LoopHandler {
 public:
  struct Options {
    BridgeKey bridge_key;
    SetupHook setup;
    std::vector<std::string> args;
  };

  // Builds the application object (the build steps in order). The first failure ends the build.
  static Result<std::unique_ptr<Application>> build(AppDescriptor descriptor, Options options);

  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the loop; returns the exit code once the loop has ended and the exit event was delivered,
  // or 101 after a fatal failure during an ordinary pass (no exit event then).
  int run_loop();
  // run_loop(), then ends the process with its code. Never returns.
  [[noreturn]] void run();

  const AppDescriptor& descriptor() const { return descriptor_; }
  const BridgeKey& bridge_key() const { return bridge_key_; }
  bool setup_has_run() const { return setup_has_run_; }
  const LoopControl& loop_control() const { return control_; }
  const std::vector<std::string>& args() const { return args_; }
  const std::vector<std::string>& command_modules() const { return command_modules_; }
  const menu::ApplicationMenu* menu() const { return menu_ ? &*menu_ : nullptr; }

  void set_event_callback(EventCallback callback) { callback_ = std::move(callback); }

  // The window registry.
  void register_window(const std::string& label, platform::WindowId id);
  bool has_window(const std::string& label) const { return windows_.count(label) != 0; }
  std::size_t window_count() const { return windows_.size(); }

  // Thread-safe: queues a menu event for the next pass and wakes the loop. Dropped once the loop is over.
  void post_menu_event(std::string item_id);

  // Programming-error guard for UI work: stops the process when not on the main thread.
  void require_main_thread(const char* what) const;

  // platform::LoopHandler
  void did_finish_launching() override;
  void will_terminate() override;
  void loop_pass() override;
  bool reopen(bool has_visible_windows) override;
  void open_urls(const std::vector<std::string>& urls) override;
  bool will_continue_user_activity(std::string_view activity_type) override;
  bool continue_user_activity(std::string_view activity_type,
                              const std::optional<std::string>& web_page_url) override;
  void window_close_requested(std::string_view label) override;
  void window_destroyed(std::string_view label) override;

 private:
  Application(AppDescriptor descriptor, Options options);

  void deliver(const AppEvent& event);
  void deliver_exit();
  void handle_queued(const AppEvent& event);

  AppDescriptor descriptor_;
  BridgeKey bridge_key_;
  std::optional<SetupHook> setup_hook_;
  std::vector<std::string> args_;
  EventCallback callback_;
  bool setup_has_run_ = false;
  bool exit_delivered_ = false;
  bool loop_over_ = false;
  bool fatal_in_pass_ = false;
  bool in_pass_ = false;
  LoopControl control_;
  std::thread::id main_thread_;
  std::map<std::string, platform::WindowId> windows_;
  std::optional<menu::ApplicationMenu> menu_;
  std::vector<std::string> command_modules_;
  std::deque<AppEvent> pending_;  // main thread only

  std::mutex inbox_mutex_;  // guards inbox_ and loop_over_inbox_: menu events may come from any thread
  std::vector<std::string> inbox_;
  bool inbox_closed_ = false;
};

}  // namespace vantrel
