// The mouse's back and forward buttons: the shell keeps them from the engine and dispatches them into the
// page as synthetic MouseEvents instead (scripts/extra_mouse_button.js), so the page sees them the same way
// on every platform and may prevent the history move they stand for.
#pragma once

#include <optional>
#include <string_view>

namespace vantrel {

// The page's button numbers: 3 goes back, 4 forward.
inline constexpr int kBackButton = 3;
inline constexpr int kForwardButton = 4;

// X11 numbers the back and forward buttons 8 and 9; other buttons are not ours.
std::optional<int> page_button_for_x11_button(unsigned x11_button);

// The MouseEvent `buttons` bit mask for the buttons held down.
struct HeldButtons {
  bool primary = false;
  bool secondary = false;
  bool auxiliary = false;
  bool back = false;
  bool forward = false;
};
int page_buttons_mask(const HeldButtons& held);

// screenX/screenY are counted from the top-left corner of the primary screen, y growing downwards, as the
// X server's root coordinates are on Linux. AppKit counts from the primary screen's bottom-left corner with
// y growing upwards, and gives the pointer relative to the window frame's bottom-left corner; this turns
// that into the page's value. All values are in points.
struct ScreenPoint {
  double x = 0;
  double y = 0;
  bool operator==(const ScreenPoint&) const = default;
};
struct BottomUpRect {
  double x = 0;  // bottom-left corner
  double y = 0;
  double width = 0;
  double height = 0;
};
ScreenPoint top_down_screen_position(ScreenPoint in_window, const BottomUpRect& window_frame,
                                     const BottomUpRect& primary_screen);

// The body of the dispatching function; its named arguments are listed in the script.
std::string_view extra_mouse_button_script();

}  // namespace vantrel
