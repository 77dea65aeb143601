#include <gtest/gtest.h>

#include "menu/menu_title.hpp"

namespace vantrel::menu {
namespace {

TEST(MenuTitle, MnemonicMarksAreRemovedAndDoubledOnesShowOnce) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {
      {"C&lose Window", "Close Window"},
      {"Cu&t", "Cut"},
      {"&Copy", "Copy"},
      {"Select &All", "Select All"},
      {"Trailing&", "Trailing"},
      {"Tom && Jerry", "Tom & Jerry"},
      {"&&&", "&"},  // a doubled mark, then a single one
      {"&&&&", "&&"},
      {"&", ""},
      {"", ""},
      {"No marks", "No marks"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown_title(c.stored), c.shown) << "stored: \"" << c.stored << "\"";
}

TEST(MenuTitle, WhiteSpaceIsTrimmedAtBothEndsOnly) {
  EXPECT_EQ(trim_white_space(" \t\r\n\v\fa b\t \n"), "a b");
  EXPECT_EQ(trim_white_space("\xC2\xA0name\xE3\x80\x80"), "name");  // no-break space, ideographic space
  EXPECT_EQ(trim_white_space("\xC3\xA9"), "\xC3\xA9");              // a letter whose bytes look like none
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space(""), "");
}

}  // namespace
}  // namespace vantrel::menu
