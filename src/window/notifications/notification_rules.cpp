#include "window/notifications/notification_rules.hpp"

#include <cstdint>

#include "url/url.hpp"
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

constexpr char32_t kReplacement = 0xFFFD;

// Reads one code point from `text` at `at`, moving `at` past it; a malformed sequence reads as U+FFFD
// and moves one byte.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++at;
    return kReplacement;
  }
  if (at + length > text.size()) {
    ++at;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    std::uint8_t continuation = byte(at + i);
    if ((continuation & 0xC0) != 0x80) {
      ++at;
      return kReplacement;
    }
    value = (value << 6) | (continuation & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++at;
    return kReplacement;
  }
  at += length;
  return value;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_bidi_control(char32_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string clean_notification_text(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t kept = 0;
  std::size_t at = 0;
  while (at < text.size() && kept < limit) {
    char32_t c = next_code_point(text, at);
    if (c == U'\n' || c == U'\t' || c == U'\r') {
      c = U' ';
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_bidi_control(c)) {
      continue;
    }
    append_utf8(out, c);
    ++kept;
  }
  return out;
}

std::string escape_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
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
