// Internal to the GTK backend: notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus) and the badge through the launcher-entry signal.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window/notifications/notification_center.hpp"

namespace vantrel::platform::gtk {

// What the server reports back, by the centre's ids.
struct DesktopNotificationEvents {
  std::function<void(std::uint64_t id)> shown;
  std::function<void(std::uint64_t id, std::string_view reason)> failed;
  // The default action, with the activation token the server gave (empty when none).
  std::function<void(std::uint64_t id, const std::string& activation_token)> clicked;
  std::function<void(std::uint64_t id)> closed;
};

class DesktopNotifier {
 public:
  // `identifier` names the desktop entry and the icon; `app_name` is what the server shows as sender.
  DesktopNotifier(std::string identifier, std::string app_name, DesktopNotificationEvents events);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  void show(const window::SystemNotification& notification);
  void withdraw(std::uint64_t id);
  // The launcher-entry signal: a count, visible or not. The docks that listen show numbers only, so a
  // flag without a number hides the count as no badge does.
  void show_badge(const window::Badge& badge);
  // Sends what is queued on the bus before the process ends.
  void flush();

  // The state the bus's answers reach, which ends with the notifier.
  struct Shared;

 private:
  static void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                        GVariant* parameters, gpointer data);

  std::shared_ptr<Shared> shared_;
};

}  // namespace vantrel::platform::gtk
