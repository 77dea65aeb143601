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
  for (const auto& row : rows)
    EXPECT_EQ(page_buttons_mask(row.held), row.mask);
}

TEST(ExtraMouseButton, ScriptTakesItsArgumentsByName) {
  std::string_view script = extra_mouse_button_script();
  // The backends pass these names as arguments; the script must use them and build no text from them.
  for (const char* name :
       {"type", "button", "buttons", "detail", "screenX", "screenY", "ctrlKey", "altKey", "shiftKey",
        "metaKey", "history.back()", "history.forward()", "elementFromPoint"}) {
    EXPECT_NE(script.find(name), std::string_view::npos) << name;
  }
  EXPECT_EQ(script.find("eval("), std::string_view::npos);
}

// AppKit's bottom-up geometry in, the page's top-down screen position out.
TEST(ExtraMouseButton, ScreenPositionCountsFromThePrimaryScreensTopEdge) {
  const BottomUpRect primary{0, 0, 1440, 900};
  struct Row {
    const char* name;
    ScreenPoint in_window;
    BottomUpRect window;
    BottomUpRect primary;
    ScreenPoint expected;
  };
  const Row rows[] = {
      // A 1280x820 window whose top-left corner is at (100, 50) from the screen's top-left corner.
      {"window's top-left corner", {0, 820}, {100, 30, 1280, 820}, primary, {100, 50}},
      {"window's bottom-left corner", {0, 0}, {100, 30, 1280, 820}, primary, {100, 870}},
      {"inside the window", {200.5, 700.25}, {100, 30, 1280, 820}, primary, {300.5, 169.75}},
      // The same pointer in the same place on the screen gives the same value wherever the window is.
      {"window moved down", {200.5, 800.25}, {100, -70, 1280, 820}, primary, {300.5, 169.75}},
      {"screen top-left corner", {0, 900}, {0, 0, 1440, 900}, primary, {0, 0}},
      // Second screens: above the primary one (negative y), and left of it (negative x).
      {"screen above the primary", {10, 10}, {0, 1000, 800, 600}, primary, {10, -110}},
      {"screen left of the primary", {10, 590}, {-1920, 200, 800, 600}, primary, {-1910, 110}},
      {"taller primary screen", {0, 820}, {100, 30, 1280, 820}, {0, 0, 1728, 1117}, {100, 267}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(top_down_screen_position(row.in_window, row.window, row.primary), row.expected) << row.name;
  }
}

}  // namespace
}  // namespace vantrel
