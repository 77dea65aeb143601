#include "app/application.hpp"

#include <cstdlib>
#include <utility>

#include "app/fatal.hpp"

namespace vantrel {
namespace {

// The shell's built-in command modules, registered in this order; the page bridge's channel module last.
const char* const kCommandModules[] = {"path",      "event", "window", "webview", "app",
                                       "resources", "image", "menu",   "channel"};

}  // namespace

Application::Application(AppDescriptor descriptor, Options options)
    : descriptor_(std::move(descriptor)),
      bridge_key_(std::move(options.bridge_key)),
      setup_hook_(std::move(options.setup)),
      args_(std::move(options.args)),
      main_thread_(std::this_thread::get_id()) {}

Application::~Application() = default;

Result<std::unique_ptr<Application>> Application::build(AppDescriptor descriptor, Options options) {
  std::unique_ptr<Application> app(new Application(std::move(descriptor), std::move(options)));
  // 1. No menu of the program's own and the standard bar enabled: the standard bar is the choice.
  // 2. The manager is this object, made from the descriptor above.
  // 3. The event loop, on the main thread.
  if (auto r = platform::create_event_loop(*app); !r)
    return r.error();
  // 4. The menu-event forwarder is post_menu_event(): it only queues and wakes the loop.
  // 5. Record the main thread.
  app->main_thread_ = std::this_thread::get_id();
  // 6. The menu bar, built and installed before the loop runs.
  auto menu = menu::build_application_menu(*app);
  if (!menu)
    return menu.error();
  if (auto r = menu::install_application_menu(*menu); !r)
    return r.error();
  app->menu_ = std::move(menu).value();
  // 7. The built-in command modules. Nothing is granted, so all of their commands are refused to pages.
  for (const char* module : kCommandModules)
    app->command_modules_.emplace_back(module);
  return app;
}

void Application::require_main_thread(const char* what) const {
  if (std::this_thread::get_id() != main_thread_) {
    fatal_abort(std::string(what) + " must be called on the main thread");
  }
}

int Application::run_loop() {
  main_thread_ = std::this_thread::get_id();
  platform::run_event_loop();
  {
    std::lock_guard<std::mutex> lock(inbox_mutex_);
    inbox_closed_ = true;
  }
  loop_over_ = true;
  if (fatal_in_pass_)
    return kFatalExitStatus;
  deliver_exit();
  windows_.clear();
  callback_ = nullptr;
  return control_.exit_code().value_or(0);
}

void Application::run() {
  std::exit(run_loop());
}

void Application::register_window(const std::string& label, platform::WindowId id) {
  windows_[label] = id;
}

void Application::post_menu_event(std::string item_id) {
  {
    std::lock_guard<std::mutex> lock(inbox_mutex_);
    if (inbox_closed_)
      return;
    inbox_.push_back(std::move(item_id));
  }
  platform::wake_event_loop();
}

void Application::deliver(const AppEvent& event) {
  if (!callback_)
    return;
  if (auto r = callback_(event); !r) {
    // Inside a notification of the windowing system the failure cannot be passed on; during an ordinary
    // pass it stops the loop and the process ends with status 101, without an exit event.
    if (!in_pass_)
      fatal_abort(r.error().debug());
    write_fatal_report(r.error().debug());
    fatal_in_pass_ = true;
  }
}

void Application::deliver_exit() {
  if (exit_delivered_)
    return;
  exit_delivered_ = true;
  // The command modules hold nothing to release; the event callback sees the exit last.
  deliver(event::Exit{});
}

void Application::did_finish_launching() {
  platform::set_regular_activation_policy();
  platform::order_front_visible_windows();
  platform::activate_ignoring_other_apps();
  // The Dock icon stays shown: nothing hides it.

  setup_has_run_ = true;
  // The descriptor lists no windows and the application embeds no assets: nothing to create or prepare.
  if (setup_hook_) {
    SetupHook hook = std::move(*setup_hook_);
    setup_hook_.reset();
    if (auto r = hook(*this); !r) {
      fatal_abort("Failed to setup app: error encountered during setup hook: " + r.error().text());
    }
  }
  deliver(event::Ready{});
}

void Application::will_terminate() {
  {
    std::lock_guard<std::mutex> lock(inbox_mutex_);
    inbox_closed_ = true;
  }
  deliver_exit();
  callback_ = nullptr;
}

void Application::handle_queued(const AppEvent& event) {
  control_.before_event();
  deliver(event);
  if (fatal_in_pass_)
    return;
  if (const auto* w = std::get_if<event::Window>(&event);
      w && w->kind == event::WindowEventKind::CloseRequested) {
    // Nobody can refuse a close request (no page can listen for it), so the window goes.
    if (auto it = windows_.find(w->label); it != windows_.end())
      platform::close_window(it->second);
  }
}

void Application::loop_pass() {
  if (loop_over_)
    return;
  std::vector<std::string> menu_events;
  {
    std::lock_guard<std::mutex> lock(inbox_mutex_);
    menu_events.swap(inbox_);
  }
  for (auto& id : menu_events)
    pending_.emplace_back(event::Menu{std::move(id)});
  in_pass_ = true;
  while (!pending_.empty() && !fatal_in_pass_) {
    AppEvent next = std::move(pending_.front());
    pending_.pop_front();
    handle_queued(next);
  }
  if (!fatal_in_pass_)
    deliver(event::MainEventsCleared{});
  in_pass_ = false;
  if (control_.exiting() || fatal_in_pass_)
    platform::stop_event_loop();
}

bool Application::reopen(bool has_visible_windows) {
  deliver(event::Reopen{has_visible_windows});
  return has_visible_windows;
}

void Application::open_urls(const std::vector<std::string>& urls) {
  event::UrlsOpened opened;
  for (const auto& text : urls) {
    if (auto parsed = url::parse(text))
      opened.urls.push_back(std::move(*parsed));
  }
  deliver(opened);
}

namespace {
constexpr std::string_view kBrowsingWebActivity = "NSUserActivityTypeBrowsingWeb";
}

bool Application::will_continue_user_activity(std::string_view activity_type) {
  return activity_type == kBrowsingWebActivity;
}

bool Application::continue_user_activity(std::string_view activity_type,
                                         const std::optional<std::string>& web_page_url) {
  if (activity_type != kBrowsingWebActivity || !web_page_url)
    return false;
  auto parsed = url::parse(*web_page_url);
  if (!parsed)
    return false;
  deliver(event::UrlsOpened{{std::move(*parsed)}});
  return true;
}

void Application::window_close_requested(std::string_view label) {
  pending_.emplace_back(event::Window{std::string(label), event::WindowEventKind::CloseRequested});
  platform::wake_event_loop();
}

void Application::window_destroyed(std::string_view label) {
  auto it = windows_.find(std::string(label));
  if (it == windows_.end())
    return;
  windows_.erase(it);
  deliver(event::Window{std::string(label), event::WindowEventKind::Destroyed});
  if (!windows_.empty())
    return;
  auto reply = std::make_shared<event::ExitReply>();
  deliver(event::ExitRequested{std::nullopt, reply});
  // A reply channel that nobody answered counts as consent.
  if (!reply->refused())
    control_.exit_with(0);
  platform::wake_event_loop();
}

}  // namespace vantrel
