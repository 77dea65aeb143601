// A page-bridge call as it reaches the shell, by either path, in one platform-neutral shape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::window {

// Names the page's call transport uses on the first path.
inline constexpr std::string_view kCallbackHeader = "X-Vantrel-Callback";
inline constexpr std::string_view kErrorHeader = "X-Vantrel-Error";
inline constexpr std::string_view kKeyHeader = "X-Vantrel-Key";
inline constexpr std::string_view kOutcomeHeader = "X-Vantrel-Outcome";

struct Header {
  std::string name;
  std::string value;
};

// What the engine tells about the document that sent a call. The address the web view shows is no
// substitute: during a load it already names the next page while the old one still runs, and it says
// nothing about embedded frames.
struct CallSender {
  // Whether the top document sent the call; nothing when the engine does not say.
  std::optional<bool> main_frame;
  // The sending document's origin ("https://host" or "https://host:port"); empty when the engine gives
  // none, "null" for an opaque origin.
  std::string origin;
  // The address of the top document the request belongs to; empty when the engine gives none.
  std::string main_document_url;
};

// The origin a call is judged by ("scheme://host", as grant entries name origins; empty: unknown, so only
// entries for every origin match), or nothing when the call came from an embedded frame, which gets no
// bridge. A frame is known to be embedded when the engine says so, or when the request's origin differs
// from its top document's.
std::optional<std::string> call_origin(const CallSender& sender);

// A request of the "ipc" scheme, as the engine hands it over.
struct SchemeRequest {
  std::string method;
  std::string url;
  std::vector<Header> headers;
  std::string body;   // raw bytes
  CallSender sender;  // what the engine says besides the headers
};

enum class CallPath { kScheme, kMessage };

struct BridgeCall {
  CallPath path = CallPath::kScheme;
  std::string command;  // as the page sent it, percent-decoding undone
  std::string key;
  std::optional<std::uint32_t> callback_id;
  std::optional<std::uint32_t> error_id;
  CallSender sender;
};

// The value of the first header named `name` (compared without regard to ASCII case).
std::optional<std::string_view> find_header(const std::vector<Header>& headers, std::string_view name);

// The path of a URL of a private scheme, without its leading "/", query and fragment, percent-decoded.
// "ipc://localhost/start_dragging" -> "start_dragging". A "%" not followed by two hex digits stays as is.
std::string decoded_path(std::string_view url);

// The call a first-path request carries. Missing headers become empty/absent fields. Unless the engine
// named the sender's origin itself, the Origin header names it.
BridgeCall call_from_scheme_request(const SchemeRequest& request);

// The call a second-path message carries, or nothing when the text is not a JSON object with a string
// "command".
std::optional<BridgeCall> call_from_message(std::string_view text, CallSender sender);

}  // namespace vantrel::window
