/*
 * Checks that escape_markup replaces the ampersand, both angle brackets and both quotes, and
 * leaves other bytes, such as UTF-8 sequences, alone. Text that is already escaped gets escaped
 * again, so callers should escape once.
 */
#include "window/markup_escape.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(MarkupEscape, TheFiveCharactersOfMarkupBecomeReferences) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"<b>Q&A</b>", "&lt;b&gt;Q&amp;A&lt;/b&gt;"},
      {"\"it's\"", "&quot;it&#39;s&quot;"},
      {"&amp;", "&amp;amp;"},
      {"<a href=\"https://example.test/?a=1&b=2\">",
       "&lt;a href=&quot;https://example.test/?a=1&amp;b=2&quot;&gt;"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(escape_markup(c.text), c.escaped) << c.text;
}

}  // namespace
}  // namespace vantrel
