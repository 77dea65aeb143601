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

std::string_view extra_mouse_button_script() { return window::scripts::extra_mouse_button; }

}  // namespace vantrel
