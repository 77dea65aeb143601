// Who may show notifications and set the badge, and how their text is cleaned before the system sees it.
// Plain rules, no state: the notification centre applies them to each message from the page.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::window {

// The build's choice: `kAsk` lets the organisation's pages ask for permission; `kOff` denies every page
// and never shows anything.
enum class NotificationSetting { kAsk, kOff };

// What a page's `Notification.permission` says.
enum class NotificationPermission { kDefault, kGranted, kDenied };

std::string_view permission_name(NotificationPermission permission);
std::optional<NotificationPermission> permission_from_name(std::string_view name);

// The pages that may notify: the organisation's own https pages (host equal to the domain or under it),
// never a sign-in host (even one under the domain), and the dashboard's own origin, whatever its scheme,
// which lets a loopback http dashboard of a demo build in (the build checks admit http nowhere else).
struct NotifyingPages {
  std::string allowed_domain;
  std::span<const std::string> sign_in_hosts;
  std::string dashboard_origin;  // "scheme://host[:port]", the serialised origin of the start address
};

// Whether the document whose origin is `origin` ("https://host[:port]", as a URL parser serialises an
// origin) may notify. Only the top document ever may: `main_frame` false is always refused.
bool may_notify(const NotifyingPages& pages, std::string_view origin, bool main_frame);

inline constexpr std::size_t kTitleLimit = 120;
inline constexpr std::size_t kBodyLimit = 400;
inline constexpr std::size_t kTagLimit = 64;

// `text` as plain text for a notification: invalid UTF-8 becomes U+FFFD; C0 and C1 controls (a line
// feed and a tab in a body become a space), the bidirectional embeddings, overrides and isolates
// (U+202A..U+202E, U+2066..U+2069) and the marks U+200E/U+200F are removed; then it is cut to at most
// `limit` code points, never inside one.
std::string clean_notification_text(std::string_view text, std::size_t limit);

// The Dock tile's label for a badge: nothing for no badge, "•" for a flag, the number up to 99, else
// "99+".
struct Badge {
  enum class Kind { kNone, kFlag, kCount };
  Kind kind = Kind::kNone;
  unsigned long long count = 0;

  static Badge none() { return {}; }
  static Badge flag() { return {Kind::kFlag, 0}; }
  // A count of zero is no badge, as the page's API defines it.
  static Badge of(unsigned long long n) { return n == 0 ? Badge{} : Badge{Kind::kCount, n}; }
  bool operator==(const Badge&) const = default;
};

std::string badge_label(const Badge& badge);

}  // namespace vantrel::window
