/*
 * Turns one address into one JSON object by parsing it, classifying the result and joining the
 * fields by hand. Text taken from the input or the parsed URL goes through json_string, which
 * supplies quotes and escapes; the fixed keys and decision names are written directly. No state is
 * kept between calls.
 */
#include "probe_report.hpp"

#include <cstdint>
#include <cstdio>

#include "url/url.hpp"
#include "url/utf8.hpp"
#include "window/navigation/navigation_policy.hpp"

namespace vantrel::tools {
namespace {

std::string json_or_null(const std::optional<std::string_view>& text) {
  return text ? json_string(*text) : std::string("null");
}

// Refuse leaves the switch to share the final return, so a value outside the listed ones also
// reads as "refuse".
const char* decision_name(NavigationDecision decision) {
  switch (decision) {
    case NavigationDecision::Allow:
      return "allow";
    case NavigationDecision::AllowSignIn:
      return "allow-sign-in";
    case NavigationDecision::OpenExternal:
      return "open-external";
    case NavigationDecision::Refuse:
      break;
  }
  return "refuse";
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  // The decoder replaces each maximal ill-formed part with U+FFFD, which is written as an escape so the
  // replacement stays visible.
  for (char32_t c : url::utf8_decode(text)) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        // The buffer fits exactly what is needed: a backslash, "u", four digits and the terminator
        // make 7 bytes, and the largest value here is FFFD. A genuine U+FFFD in the input is
        // escaped the same way as a replaced byte.
        if (c < 0x20 || c == 0x7F || c == url::kReplacementCharacter) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
          out += buf;
        } else {
          url::utf8_append(out, c);
        }
    }
  }
  out += '"';
  return out;
}

std::string probe_report(std::string_view input, std::string_view allowed_domain,
                         std::span<const std::string> sign_in_hosts) {
  std::string out = "{\"input\":" + json_string(input);
  // A failed parse must return before the URL is dereferenced below, so the policy is never
  // consulted for it.
  auto url = url::parse(input);
  if (!url)
    return out + ",\"ok\":false,\"href\":null,\"scheme\":null,\"host\":null,\"decision\":\"refuse\"}";
  out += ",\"ok\":true,\"href\":" + json_string(url->href());
  out += ",\"scheme\":" + json_string(url->scheme());
  // A URL without a host gives null, while a host that is present but empty would give "".
  out += ",\"host\":" + json_or_null(url->host());
  out += ",\"decision\":\"";
  out += decision_name(classify_navigation(*url, allowed_domain, sign_in_hosts));
  return out + "\"}";
}

}  // namespace vantrel::tools
