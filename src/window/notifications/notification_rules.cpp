#include "window/notifications/notification_rules.hpp"

#include "url/url.hpp"
#include "url/utf8.hpp"
#include "window/navigation/navigation_policy.hpp"

namespace vantrel::window {

std::string_view permission_name(NotificationPermission permission) {
  switch (permission) {
    case NotificationPermission::kGranted:
      return "granted";
    case NotificationPermission::kDenied:
      return "denied";
    case NotificationPermission::kDefault:
      break;
  }
  return "default";
}

std::optional<NotificationPermission> permission_from_name(std::string_view name) {
  if (name == "granted")
    return NotificationPermission::kGranted;
  if (name == "denied")
    return NotificationPermission::kDenied;
  if (name == "default")
    return NotificationPermission::kDefault;
  return std::nullopt;
}

bool may_notify(const NotifyingPages& pages, std::string_view origin, bool main_frame) {
  if (!main_frame || origin.empty())
    return false;
  auto parsed = url::parse(origin);
  if (!parsed)
    return false;
  // An origin is exactly scheme, host and port: anything else is not one.
  if (parsed->origin() + "/" != parsed->href() || parsed->origin() != origin)
    return false;
  auto host = parsed->host();
  if (!host)
    return false;
  for (const auto& entry : pages.sign_in_hosts) {
    if (host_matches_sign_in_entry(*host, entry))
      return false;
  }
  if (origin == pages.dashboard_origin)
    return true;
  return parsed->scheme() == "https" && host_is_allowed(*host, pages.allowed_domain);
}

namespace {

bool is_bidi_control(char32_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string clean_notification_text(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t kept = 0;
  for (char32_t c : url::utf8_decode(text)) {
    if (kept == limit)
      break;
    if (c == U'\n' || c == U'\t' || c == U'\r') {
      c = U' ';
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_bidi_control(c)) {
      continue;
    }
    url::utf8_append(out, c);
    ++kept;
  }
  return out;
}

std::string badge_label(const Badge& badge) {
  switch (badge.kind) {
    case Badge::Kind::kNone:
      return {};
    case Badge::Kind::kFlag:
      return "\u2022";
    case Badge::Kind::kCount:
      break;
  }
  return badge.count > 99 ? "99+" : std::to_string(badge.count);
}

}  // namespace vantrel::window
