// NotificationCenter: the page's notifications and badge, between the page's script and the system.
// A backend turns each message of the script and each answer of the system into one call here; what the
// centre decides goes out through the outlet, which the backend implements.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/result.hpp"
#include "window/notifications/notification_pacing.hpp"
#include "window/notifications/notification_rules.hpp"
#include "window/notifications/permission_store.hpp"

namespace vantrel::window {

// The name of the script message handler the page's script posts to.
inline constexpr std::string_view kNotificationHandlerName = "vantrelNotifications";

// A message of the page's script, read (notification_center.cpp).
struct NotificationMessage;

// One notification as the system gets it: plain text, already cleaned and cut.
struct SystemNotification {
  std::uint64_t id = 0;
  std::string title;
  std::string body;
  bool silent = false;
  // The notification it takes the place of (the same tag), still on screen.
  std::optional<std::uint64_t> replaces;
};

// What the centre asks of the system. Every call comes on the main thread.
class NotificationOutlet {
 public:
  virtual ~NotificationOutlet() = default;
  // Shows `notification`; the backend answers with on_shown or on_failed, later or at once.
  virtual void show(const SystemNotification& notification) = 0;
  // Takes a notification off the screen; no answer is expected.
  virtual void withdraw(std::uint64_t id) = 0;
  // Asks the system, or the user through the system's own prompt, whether notifications may show.
  virtual void ask_permission(std::function<void(bool granted)> answer) = 0;
  virtual void show_badge(const Badge& badge) = 0;
  // Hands a message (JSON text) to the script in the window's top document.
  virtual void deliver(const std::string& message) = 0;
  // Calls NotificationCenter::on_wake once, after `delay`.
  virtual void wake_after(std::chrono::milliseconds delay) = 0;
  // The script for the next documents changed (its baked-in permissions): the backend installs
  // NotificationCenter::script() in place of the one it had.
  virtual void script_changed() = 0;
};

// What the engine says about the document that posted a message.
struct NotificationSender {
  // Whether the top document posted it; nothing when the engine does not say (the key then proves it:
  // only the top document's script has it).
  std::optional<bool> main_frame;
  // The posting document's origin as the engine names it; empty when the engine names none.
  std::string origin;
  // Where the engine names no origin: the origin of the address the web view shows, which must agree
  // with the origin the script reports.
  std::string view_origin;
};

struct NotificationConfig {
  NotificationSetting setting = NotificationSetting::kAsk;
  std::string allowed_domain;
  std::vector<std::string> sign_in_hosts;
  std::string dashboard_origin;
  std::string key;                                 // the per-process key only the top document's script knows
  std::function<PacingClock::time_point()> clock;  // default: the steady clock
  std::function<void(std::string_view line)> diagnostics;  // default: standard error
};

class NotificationCenter {
 public:
  explicit NotificationCenter(NotificationConfig config);

  // Connects the backend; `store` holds the remembered answers. Before this, messages are dropped.
  void attach(NotificationOutlet* outlet, PermissionStore store);
  // The document-start script for the top document, with the key and the remembered permissions.
  Result<std::string> script() const;
  // The body of the page function that takes a message of NotificationOutlet::deliver; its one argument
  // is `message` (text). Run it in the top document.
  static std::string_view deliver_function_body();

  // A text the page's script posted. Anything malformed, with a wrong key or from an embedded frame is
  // dropped without an answer.
  void on_message(std::string_view text, const NotificationSender& sender);
  // The top document was replaced (a new document committed) and the web view now shows `address`:
  // the old document's notifications are closed; the badge goes when the origin changed.
  void on_new_document(std::string_view address);
  // The window is going: notifications close and the badge clears.
  void shutdown();

  // Answers of the system.
  void on_shown(std::uint64_t id);
  void on_failed(std::uint64_t id, std::string_view reason);
  void on_clicked(std::uint64_t id);
  void on_closed(std::uint64_t id);
  void on_wake();
  // The system's own switch for this application (macOS settings): false makes every origin's
  // permission read "denied" until it is true again.
  void set_system_permission(bool allowed);

  // What a page of `origin` reads as `Notification.permission` now.
  NotificationPermission permission_for(std::string_view origin) const;
  std::size_t open_count() const { return open_.size(); }

 private:
  struct Open {
    std::string doc;
    std::uint32_t page_id = 0;
    std::string origin;
    std::string tag;
    bool shown = false;
  };

  std::optional<std::string> judge(const NotificationMessage& message,
                                   const NotificationSender& sender) const;
  void on_permission_request(const std::string& origin);
  void on_show(const NotificationMessage& message, const std::string& origin);
  void on_page_close(const NotificationMessage& message);
  void on_badge(const Badge& badge);
  void show_badge_now(const Badge& badge);
  void send_event(const Open& open, std::string_view event);
  void send_event(const std::string& doc, std::uint32_t id, std::string_view event);
  void send_permission(const std::string& origin);
  void permission_answered(bool granted);
  void say_once(std::string_view line);
  PacingClock::time_point now() const;

  NotificationConfig config_;
  NotifyingPages pages_;
  NotificationOutlet* outlet_ = nullptr;
  PermissionStore store_;
  bool system_allows_ = true;
  bool asking_ = false;
  std::vector<std::string> waiting_answer_;
  std::map<std::uint64_t, Open> open_;
  std::uint64_t next_id_ = 1;
  std::set<std::string> retired_docs_;
  std::set<std::string> seen_docs_;
  ShowRate rate_;
  BadgePacer badge_;
  std::string badge_origin_;
  bool badge_shown_ = false;
  bool wake_pending_ = false;
  bool said_failure_ = false;
};

}  // namespace vantrel::window
