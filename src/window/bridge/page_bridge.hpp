// PageBridge: what the shell places in every page of the main window, and how it answers the page's calls.
// Platform-neutral: a backend registers the schemes, the message handler and the scripts it names, turns
// each native request or message into one call here, and turns the answer into one native answer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/descriptor.hpp"
#include "app/result.hpp"
#include "window/bridge/bridge_key.hpp"
#include "window/bridge/bridge_request.hpp"
#include "window/bridge/command_access.hpp"
#include "window/bridge/page_scripts.hpp"

namespace vantrel::window {

inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kAssetScheme = "vantrel-asset";
inline constexpr std::string_view kMessageHandlerName = "ipc";
// The call transport's own command for fetching answer data stored by the shell; it skips the grant check.
inline constexpr std::string_view kFetchStoredAnswerCommand = "fetch_stored_answer";

// An answer to a request of one of the private schemes.
struct SchemeResponse {
  int status = 200;
  std::string reason;        // "OK", "No Content", "Not Found"
  std::string content_type;  // also present among `headers`
  std::vector<Header> headers;
  std::string body;  // raw bytes
};

// An answer on the message path: call the page function (callback_function_body) with `id` and `answer`.
struct CallbackRun {
  std::uint32_t id = 0;
  std::string answer_json;
};

// What the shell decided for a call whose key matched.
struct CallOutcome {
  bool ok = false;
  std::string value_json;  // the answer or the error, as JSON text
};

class PageBridge {
 public:
  // Receives the one diagnostic line (without its newline) for a call with a wrong key.
  using DiagnosticSink = std::function<void(std::string_view line)>;
  // Told when a page with the right key asks to print: the shell never prints, and the window says so.
  // It is given nothing of the call: the page's own address comes from the web view, never from the page.
  using PrintSink = std::function<void()>;

  // Prepares the scripts for `key`. `window_label`/`webview_label` name where calls come from.
  static Result<std::shared_ptr<const PageBridge>> create(const AppDescriptor& descriptor, BridgeKey key,
                                                          std::string window_label, std::string webview_label,
                                                          DiagnosticSink diagnostics = {},
                                                          PrintSink print_refused = {});

  // The user scripts, in order; each at document start, main frame only.
  const std::vector<std::string>& user_scripts() const { return scripts_; }

  // The body of the page function that runs a callback for an answer on the message path. Call it in the
  // main frame with the arguments `id` (unsigned 32-bit number) and `answer` (text) of a CallbackRun.
  std::string_view callback_function_body() const { return run_callback_body(); }

  // Answers a request of the "ipc" scheme. Nothing means: no answer the page can read (the key did not
  // match, or an embedded frame sent it); the backend fails the request so that none stays open.
  std::optional<SchemeResponse> answer_scheme_request(const SchemeRequest& request) const;

  // Answers a text posted to the "ipc" message handler by `sender`. Nothing means: no answer (wrong key,
  // an embedded frame, or a message that is not a call).
  std::optional<CallbackRun> answer_message(std::string_view text, CallSender sender) const;

  // Answers a request of the asset scheme from the descriptor's asset table.
  SchemeResponse answer_asset_request(std::string_view url) const;

  // The one answer function of both paths: the key check, the sender check, then the grant check.
  // Nothing means the call is dropped: the key did not match (the diagnostic line is written) or an
  // embedded frame sent it.
  std::optional<CallOutcome> answer_call(const BridgeCall& call) const;

 private:
  PageBridge() = default;

  std::string key_;
  std::string window_label_;
  std::string webview_label_;
  GrantTables grants_;
  std::map<std::string, std::vector<std::uint8_t>> assets_;
  std::vector<std::string> scripts_;
  DiagnosticSink diagnostics_;
  PrintSink print_refused_;
};

// The refusal text of a command the grant tables do not allow.
std::string refusal_text(std::string_view command);

}  // namespace vantrel::window
