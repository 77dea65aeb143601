#include "window/extra_mouse_button.hpp"

#include "window/input_scripts.hpp"

namespace vantrel {

std::optional<int> page_button_for_x11_button(unsigned x11_button) {
  switch (x11_button) {
    case 8:
      return kBackButton;
    case 9:
      return kForwardButton;
    default:
      return std::nullopt;
  }
}

int page_buttons_mask(const HeldButtons& held) {
  // MouseEvent.buttons: 1 primary, 2 secondary, 4 auxiliary, 8 back, 16 forward.
  return (held.primary ? 1 : 0) | (held.secondary ? 2 : 0) | (held.auxiliary ? 4 : 0) | (held.back ? 8 : 0) |
         (held.forward ? 16 : 0);
}

ScreenPoint top_down_screen_position(ScreenPoint in_window, const BottomUpRect& window_frame,
                                     const BottomUpRect& primary_screen) {
  const double global_x = window_frame.x + in_window.x;
  const double global_y = window_frame.y + in_window.y;
  // Screens above the primary one give negative values, as do screens left of it.
  return {global_x - primary_screen.x, primary_screen.y + primary_screen.height - global_y};
}

std::string_view extra_mouse_button_script() {
  return window::scripts::extra_mouse_button;
}

}  // namespace vantrel
