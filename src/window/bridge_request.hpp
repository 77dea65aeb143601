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

// A request of the "ipc" scheme, as the engine hands it over.
struct SchemeRequest {
  std::string method;
  std::string url;
  std::vector<Header> headers;
  std::string body;      // raw bytes
  std::string page_url;  // the address of the page shown in the web view that sent it
};

enum class CallPath { kScheme, kMessage };

struct BridgeCall {
  CallPath path = CallPath::kScheme;
  std::string command;  // as the page sent it, percent-decoding undone
  std::string key;
  std::optional<std::uint32_t> callback_id;
  std::optional<std::uint32_t> error_id;
  std::string page_url;
};

// The value of the first header named `name` (compared without regard to ASCII case).
std::optional<std::string_view> find_header(const std::vector<Header>& headers, std::string_view name);

// The path of a URL of a private scheme, without its leading "/", query and fragment, percent-decoded.
// "ipc://localhost/start_dragging" -> "start_dragging". A "%" not followed by two hex digits stays as is.
std::string decoded_path(std::string_view url);

// The call a first-path request carries. Missing headers become empty/absent fields.
BridgeCall call_from_scheme_request(const SchemeRequest& request);

// The call a second-path message carries, or nothing when the text is not a JSON object with a string
// "command".
std::optional<BridgeCall> call_from_message(std::string_view text, std::string page_url);

}  // namespace vantrel::window
