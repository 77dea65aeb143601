#include "window/bridge/bridge_request.hpp"

#include <charconv>
#include <string>

#include "url/url.hpp"
#include "window/bridge/json_text.hpp"

namespace vantrel::window {
namespace {

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i]))
      return false;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = ascii_lower(c);
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

std::optional<std::uint32_t> parse_uint32(std::string_view text) {
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// "scheme://host[:port]" of an address or an origin; empty for an opaque origin ("null"), an address with
// no host (about:blank, data:) and anything that does not parse.
std::string origin_of(std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed || !parsed->host() || parsed->host()->empty())
    return {};
  // Appended piece by piece into one string: GCC 12 warns about a chain of operator+ on temporaries
  // here (-Wrestrict, a false alarm inside the standard library's copy), and this makes no temporaries.
  std::string out(parsed->scheme());
  out += "://";
  out += *parsed->host();
  if (parsed->port()) {
    out += ':';
    out += std::to_string(*parsed->port());
  }
  return out;
}

}  // namespace

std::optional<std::string> call_origin(const CallSender& sender) {
  if (sender.main_frame == false)
    return std::nullopt;
  std::string origin = origin_of(sender.origin);
  std::string top = origin_of(sender.main_document_url);
  // A request from another origin than its top document's came from an embedded frame.
  if (!origin.empty() && !top.empty() && origin != top)
    return std::nullopt;
  if (!origin.empty() || !sender.origin.empty())
    return origin;  // an opaque or unreadable origin stays unknown rather than borrowing the top's
  return top;
}

std::optional<std::string_view> find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (equal_ignoring_case(header.name, name))
      return std::string_view(header.value);
  }
  return std::nullopt;
}

std::string decoded_path(std::string_view url) {
  std::size_t start = 0;
  if (auto scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
    start = url.find('/', scheme_end + 3);
    if (start == std::string_view::npos)
      return {};
  } else if (auto colon = url.find(':'); colon != std::string_view::npos) {
    start = colon + 1;
  }
  std::string_view path = url.substr(start);
  path = path.substr(0, path.find_first_of("?#"));
  if (!path.empty() && path.front() == '/')
    path.remove_prefix(1);

  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && hex_value(path[i + 1]) >= 0 && hex_value(path[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2]));
      i += 2;
    } else {
      out += path[i];
    }
  }
  return out;
}

BridgeCall call_from_scheme_request(const SchemeRequest& request) {
  BridgeCall call;
  call.path = CallPath::kScheme;
  call.command = decoded_path(request.url);
  call.key = std::string(find_header(request.headers, kKeyHeader).value_or(""));
  if (auto id = find_header(request.headers, kCallbackHeader))
    call.callback_id = parse_uint32(*id);
  if (auto id = find_header(request.headers, kErrorHeader))
    call.error_id = parse_uint32(*id);
  call.sender = request.sender;
  // A fetch from a web page to this scheme is always cross-origin, so the engine names the sending
  // document's origin in the Origin header.
  if (call.sender.origin.empty())
    call.sender.origin = std::string(find_header(request.headers, "Origin").value_or(""));
  return call;
}

std::optional<BridgeCall> call_from_message(std::string_view text, CallSender sender) {
  auto object = parse_json_object(text);
  if (!object)
    return std::nullopt;
  auto command = object->string_member("command");
  if (!command)
    return std::nullopt;
  BridgeCall call;
  call.path = CallPath::kMessage;
  call.command = std::move(*command);
  call.key = object->string_member("key").value_or("");
  call.callback_id = object->uint32_member("callbackId");
  call.error_id = object->uint32_member("errorId");
  call.sender = std::move(sender);
  return call;
}

}  // namespace vantrel::window
