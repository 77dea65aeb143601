#include "window/extra_mouse_button.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(ExtraMouseButton, OnlyX11BackAndForwardAreOurs) {
  EXPECT_EQ(page_button_for_x11_button(8), kBackButton);
  EXPECT_EQ(page_button_for_x11_button(9), kForwardButton);
  for (unsigned other : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 10u}) {
    EXPECT_EQ(page_button_for_x11_button(other), std::nullopt) << other;
  }
}

TEST(ExtraMouseButton, ButtonsMaskFollowsMouseEventBits) {
  struct Row {
    HeldButtons held;
    int mask;
  };
  const Row rows[] = {
      {{}, 0},
      {{.primary = true}, 1},
      {{.secondary = true}, 2},
      {{.auxiliary = true}, 4},
      {{.back = true}, 8},
      {{.forward = true}, 16},
      {{.primary = true, .back = true}, 9},
      {{true, true, true, true, true}, 31},
  };
  for (const auto& row : rows) EXPECT_EQ(page_buttons_mask(row.held), row.mask);
}

TEST(ExtraMouseButton, ScriptTakesItsArgumentsByName) {
  std::string_view script = extra_mouse_button_script();
  // The backends pass these names as arguments; the script must use them and build no text from them.
  for (const char* name : {"type", "button", "buttons", "detail", "screenX", "screenY", "ctrlKey", "altKey",
                           "shiftKey", "metaKey", "history.back()", "history.forward()", "elementFromPoint"}) {
    EXPECT_NE(script.find(name), std::string_view::npos) << name;
  }
  EXPECT_EQ(script.find("eval("), std::string_view::npos);
}

}  // namespace
}  // namespace vantrel
