// The scripts every page of the main frame receives, in the order they are added to the web view, with
// the bridge key put into the call transport.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/result.hpp"

namespace vantrel::window {

// The placeholder in the call transport's source that stands for the key, quotes included.
inline constexpr std::string_view kBridgeKeyPlaceholder = "\"@@VANTREL_BRIDGE_KEY@@\"";

// Puts `key` into `script` in place of the one placeholder, as a JSON string literal, so that no
// character of the key can end the literal or the script. This is the only place where the shell puts
// text into a script. Fails when the placeholder is missing or appears more than once.
Result<std::string> substitute_bridge_key(std::string_view script, std::string_view key);

// The user scripts, in order: the ipc global, the flag and bridge object, the call transport (with the
// key), the labels, the bridge core, then the feature scripts (path constants, listener hook, drag
// regions, window.print). Each runs at document start in the main frame only.
Result<std::vector<std::string>> page_scripts(std::string_view key);

// The body of the page function that answers a second-path call; its arguments are `id` (an unsigned
// 32-bit number) and `answer` (JSON text).
std::string_view run_callback_body();

}  // namespace vantrel::window
