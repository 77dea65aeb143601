/*
 * Builds the list of user scripts for a page, filling the bridge key into the call transport and
 * copying the other embedded scripts unchanged. The transport is checked before any output is
 * built, and a failed check fails the whole list, so PageBridge::create hands out no bridge whose
 * transport lacks its key.
 */
#include "window/bridge/page_scripts.hpp"

#include "window/bridge/embedded_scripts.hpp"
#include "window/bridge/json_text.hpp"

namespace vantrel::window {

Result<std::string> substitute_bridge_key(std::string_view script, std::string_view key) {
  auto at = script.find(kBridgeKeyPlaceholder);
  if (at == std::string_view::npos) {
    return make_error("Bridge", "the call transport has no place for the bridge key");
  }
  if (script.find(kBridgeKeyPlaceholder, at + 1) != std::string_view::npos) {
    return make_error("Bridge", "the call transport has more than one place for the bridge key");
  }
  std::string out;
  out.reserve(script.size() + key.size() + 8);
  out.append(script.substr(0, at));
  // The placeholder covers its own quotes and json_quote supplies new ones, so the key ends up
  // quoted exactly once.
  out.append(json_quote(key));
  out.append(script.substr(at + kBridgeKeyPlaceholder.size()));
  return out;
}

Result<std::vector<std::string>> page_scripts(std::string_view key) {
  auto transport = substitute_bridge_key(scripts::call_transport, key);
  if (!transport)
    return transport.error();
  return std::vector<std::string>{
      std::string(scripts::ipc_global),
      std::string(scripts::bridge_globals),
      std::move(transport).value(),
      std::string(scripts::bridge_labels),
      std::string(scripts::bridge_core),
      std::string(scripts::path_constants),
      std::string(scripts::listener_hook),
      std::string(scripts::drag_region),
      std::string(scripts::print_replacement),
  };
}

std::string_view run_callback_body() {
  return scripts::run_callback;
}

}  // namespace vantrel::window
