#include "probe_report.hpp"

#include <cstdint>
#include <cstdio>

#include "url/url.hpp"
#include "window/navigation_policy.hpp"

namespace vantrel::tools {
namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is ill-formed; in that case
// `bad` is set to the length of the maximal subpart to replace (at least 1).
std::size_t utf8_sequence(std::string_view s, std::size_t& bad) {
  auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  std::uint8_t lead = b(0);
  std::size_t need = 0;
  std::uint8_t lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0)
      lower = 0xA0;
    if (lead == 0xED)
      upper = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0)
      lower = 0x90;
    if (lead == 0xF4)
      upper = 0x8F;  // nothing above U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (i >= s.size() || b(i) < lower || b(i) > upper) {
      bad = i;
      return 0;
    }
    lower = 0x80;
    upper = 0xBF;
  }
  return need + 1;
}

std::string json_or_null(const std::optional<std::string_view>& text) {
  return text ? json_string(*text) : std::string("null");
}

const char* decision_name(NavigationDecision decision) {
  switch (decision) {
    case NavigationDecision::Allow:
      return "allow";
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
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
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
          if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    std::size_t bad = 0;
    std::size_t len = utf8_sequence(text.substr(i), bad);
    if (len == 0) {
      out += "\\ufffd";
      i += bad;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  out += '"';
  return out;
}

std::string probe_report(std::string_view input, std::string_view allowed_domain) {
  std::string out = "{\"input\":" + json_string(input);
  auto url = url::parse(input);
  if (!url)
    return out + ",\"ok\":false,\"href\":null,\"scheme\":null,\"host\":null,\"decision\":\"refuse\"}";
  out += ",\"ok\":true,\"href\":" + json_string(url->href());
  out += ",\"scheme\":" + json_string(url->scheme());
  out += ",\"host\":" + json_or_null(url->host());
  out += ",\"decision\":\"";
  out += decision_name(classify_navigation(*url, allowed_domain));
  return out + "\"}";
}

}  // namespace vantrel::tools
