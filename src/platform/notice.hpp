// Platform interface: the notice across the top of a window's web view, and what its button can do.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/window.hpp"
#include "window/notices/refusal_notice.hpp"

namespace vantrel::platform {

// Shows `content` across the top of the window's web view as plain text, over the page (which neither
// moves nor loses keyboard focus), and announces it to assistive technology where the system can.
// Replaces the notice shown, or restarts its timer when the content is the same. It goes away after
// `duration` or on a click of one of its buttons; every way it goes away except replacement runs
// `on_closed`, and a click of the action button then runs `on_button`. A notice of kUntilClosed stays
// until a button closes it, and takes the keyboard focus to its first button, where a screen reader reads
// it; keys on one of its buttons go back to the page when it closes. Nothing happens for a window without
// a web view.
void show_notice(WindowId window, const NoticeContent& content, std::chrono::milliseconds duration,
                 std::function<void()> on_button, std::function<void()> on_closed);

// Loads `address` in the window's web view as a navigation its policy decides like any other.
void load_in_web_view(WindowId window, const std::string& address);

// The address of the page the window's web view shows, as the engine has it; empty when there is none.
std::string web_view_address(WindowId window);

// Puts `text` on the system clipboard.
void copy_to_clipboard(const std::string& text);

}  // namespace vantrel::platform
