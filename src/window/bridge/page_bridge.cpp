#include "window/bridge/page_bridge.hpp"

#include <iostream>

#include "window/bridge/json_text.hpp"
#include "window/bridge/page_scripts.hpp"

namespace vantrel::window {
namespace {

// Compares in time that depends only on the lengths, so a page cannot learn the key by timing answers.
bool same_key(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size() || expected.empty())
    return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return difference == 0;
}

std::string_view path_name(CallPath path) {
  return path == CallPath::kScheme ? "the ipc scheme" : "the ipc message handler";
}

void write_to_stderr(std::string_view line) {
  std::cerr << line << '\n';
  std::cerr.flush();
}

std::vector<Header> cors_headers() {
  return {{"Access-Control-Allow-Origin", "*"},
          {"Access-Control-Expose-Headers", std::string(kOutcomeHeader)}};
}

}  // namespace

std::string refusal_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

Result<std::shared_ptr<const PageBridge>> PageBridge::create(const AppDescriptor& descriptor, BridgeKey key,
                                                             std::string window_label,
                                                             std::string webview_label,
                                                             DiagnosticSink diagnostics,
                                                             PrintSink print_refused) {
  if (key.text.empty())
    return make_error("Bridge", "the bridge key is empty");
  auto scripts = page_scripts(key.text);
  if (!scripts)
    return scripts.error();
  std::shared_ptr<PageBridge> bridge(new PageBridge());
  bridge->key_ = std::move(key.text);
  bridge->window_label_ = std::move(window_label);
  bridge->webview_label_ = std::move(webview_label);
  bridge->grants_ = grant_tables(descriptor.access);
  bridge->assets_ = descriptor.assets.assets;
  bridge->scripts_ = std::move(scripts).value();
  bridge->diagnostics_ = diagnostics ? std::move(diagnostics) : DiagnosticSink(write_to_stderr);
  bridge->print_refused_ = std::move(print_refused);
  return std::shared_ptr<const PageBridge>(std::move(bridge));
}

std::optional<CallOutcome> PageBridge::answer_call(const BridgeCall& call) const {
  if (!same_key(call.key, key_)) {
    diagnostics_("vantrel: page bridge: dropped a call through " + std::string(path_name(call.path)) +
                 ": its key does not match this process's bridge key");
    return std::nullopt;
  }
  // An embedded frame gets no bridge, so a call from one is dropped like a call with a wrong key; it has
  // no key of its own, so this only matters for a frame that learnt it.
  auto origin = call_origin(call.sender);
  if (!origin)
    return std::nullopt;
  if (call.command == kFetchStoredAnswerCommand) {
    // The shell never stores answer data, so there is nothing to fetch.
    return CallOutcome{false, json_quote("no stored answer data for this call")};
  }
  // window.print arrives here as the "print" command, which no grant can make the shell carry out.
  if (call.command == "print" && print_refused_)
    print_refused_();
  if (!command_is_granted(grants_, call.command, CallSite{window_label_, webview_label_, *origin})) {
    return CallOutcome{false, json_quote(refusal_text(call.command))};
  }
  // A granted command still needs a handler, and the shell has none to offer.
  return CallOutcome{false, json_quote("Command " + call.command + " not found")};
}

std::optional<SchemeResponse> PageBridge::answer_scheme_request(const SchemeRequest& request) const {
  if (request.method == "OPTIONS") {
    // A preflight runs no command: it only says which requests the transport may send.
    SchemeResponse preflight{204, "No Content", "text/plain", cors_headers(), {}};
    preflight.headers.push_back({"Access-Control-Allow-Methods", "POST"});
    preflight.headers.push_back(
        {"Access-Control-Allow-Headers", "Content-Type, " + std::string(kCallbackHeader) + ", " +
                                             std::string(kErrorHeader) + ", " + std::string(kKeyHeader)});
    preflight.headers.push_back({"Content-Type", "text/plain"});
    return preflight;
  }
  auto outcome = answer_call(call_from_scheme_request(request));
  if (!outcome)
    return std::nullopt;
  // The verdict travels in the outcome header, so a refusal is an ordinary 200 answer: the page's console
  // shows no failed-resource line for it.
  SchemeResponse response{200, "OK", "application/json", cors_headers(), outcome->value_json};
  response.headers.push_back({std::string(kOutcomeHeader), outcome->ok ? "ok" : "error"});
  response.headers.push_back({"Content-Type", "application/json"});
  return response;
}

std::optional<CallbackRun> PageBridge::answer_message(std::string_view text, CallSender sender) const {
  auto call = call_from_message(text, std::move(sender));
  if (!call)
    return std::nullopt;
  auto outcome = answer_call(*call);
  if (!outcome)
    return std::nullopt;
  auto id = outcome->ok ? call->callback_id : call->error_id;
  if (!id)
    return std::nullopt;  // the page left no callback to run
  return CallbackRun{*id, std::move(outcome->value_json)};
}

SchemeResponse PageBridge::answer_asset_request(std::string_view url) const {
  std::string path = decoded_path(url);
  auto it = assets_.find(path.empty() ? "index.html" : path);
  if (it == assets_.end()) {
    return SchemeResponse{404, "Not Found", "text/plain", {{"Content-Type", "text/plain"}}, "not found"};
  }
  return SchemeResponse{200,
                        "OK",
                        "application/octet-stream",
                        {{"Content-Type", "application/octet-stream"}},
                        std::string(it->second.begin(), it->second.end())};
}

}  // namespace vantrel::window
