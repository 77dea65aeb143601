// The text handling of the page bridge: the key's way into the transport script, JSON in and out, and the
// command names in ipc addresses.
#include <gtest/gtest.h>

#include "window/bridge/bridge_request.hpp"
#include "window/bridge/json_text.hpp"
#include "window/bridge/page_scripts.hpp"

namespace vantrel::window {
namespace {

// The key replaces placeholder and quotes together with a complete, escaped literal, and the whole
// script is compared, so a change to the text around it fails too.
TEST(SubstituteBridgeKey, PutsTheKeyInAsOneStringLiteral) {
  struct Case {
    std::string key;
    std::string literal;
  };
  // The last key would be expanded by a replace that treats $& or $` as patterns; here the dollar
  // signs stay and only & is escaped.
  const Case cases[] = {
      {"rx/9Ce7}Ha0b[Qz!m#4T", "\"rx/9Ce7}Ha0b[Qz!m#4T\""},
      // Characters no Z85 key has, but that would end the literal, the line or the script if they came in
      // raw.
      {"a\"b", "\"a\\\"b\""},
      {"a\\\"; alert(1); \"", "\"a\\\\\\\"; alert(1); \\\"\""},
      {"</script><script>", "\"\\u003c/script\\u003e\\u003cscript\\u003e\""},
      {"line\nbreak\r\x01", "\"line\\nbreak\\r\\u0001\""},
      {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
      {"$&$'$`", "\"$\\u0026$'$`\""},
  };
  const std::string script =
      std::string("var A = 1;\nvar KEY = ") + std::string(kBridgeKeyPlaceholder) + ";\nvar B;";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto out = substitute_bridge_key(script, c.key);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.value(), "var A = 1;\nvar KEY = " + c.literal + ";\nvar B;");
  }
}

TEST(SubstituteBridgeKey, NeedsExactlyOnePlaceholder) {
  std::string once(kBridgeKeyPlaceholder);
  EXPECT_FALSE(substitute_bridge_key("var KEY = null;", "k").ok());
  EXPECT_FALSE(substitute_bridge_key(once + once, "k").ok());
  // The placeholder without its quotes is not the placeholder.
  EXPECT_FALSE(substitute_bridge_key("@@VANTREL_BRIDGE_KEY@@", "k").ok());
  // A key that looks like the placeholder is put in once, as text.
  auto out = substitute_bridge_key(once, once);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out.value(), "\"\\\"@@VANTREL_BRIDGE_KEY@@\\\"\"");
}

TEST(PageScripts, TheTransportCarriesTheKeyAndNothingElseChanges) {
  auto scripts = page_scripts("rx/9Ce7}Ha0b[Qz!m#4T");
  ASSERT_TRUE(scripts.ok());
  ASSERT_EQ(scripts->size(), 9u);
  // This key has no character that needs escaping, so it appears between the quotes unchanged.
  EXPECT_NE(scripts.value()[2].find("var KEY = \"rx/9Ce7}Ha0b[Qz!m#4T\";"), std::string::npos);
}

TEST(JsonQuote, EscapesWhatJsonAndScriptsNeed) {
  EXPECT_EQ(json_quote(""), "\"\"");
  EXPECT_EQ(json_quote("Command x not allowed by ACL"), "\"Command x not allowed by ACL\"");
  EXPECT_EQ(json_quote("\t\b\x7f"), "\"\\t\\u0008\\u007f\"");
  // Other UTF-8 passes as it is.
  EXPECT_EQ(json_quote("n\xC3\xA4me \xF0\x9F\x98\x80"), "\"n\xC3\xA4me \xF0\x9F\x98\x80\"");
}

TEST(ParseJsonObject, ReadsStringsAndNumbersAndSkipsTheRest) {
  auto object = parse_json_object(
      " {\"s\":\"a\\\"b\\\\c\\/"
      "\\n\\u00e4\\ud83d\\ude00\",\"n\":4294967295,\"x\":{\"y\":[[],{},[1,{\"z\":null}]]},"
      "\"t\":true,\"f\":false,\"z\":null,\"e\":-1.5E+3,\"s\":\"last\",\"lone\":\"\\ud800x\"} ");
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(object->string_member("s"), "last");  // a repeated name keeps its last value
  // A high surrogate with no partner becomes U+FFFD, and the x after it is kept.
  EXPECT_EQ(object->string_member("lone"), "\xEF\xBF\xBDx");
  EXPECT_EQ(object->uint32_member("n"), 4294967295u);
  // -1.5E+3 is valid JSON, so the object parses, but -1500 does not fit an unsigned number.
  EXPECT_FALSE(object->uint32_member("e").has_value());
  // A member of another type reads the same as a missing one.
  EXPECT_FALSE(object->string_member("x").has_value());
  EXPECT_FALSE(object->string_member("missing").has_value());

  // In the text above the later "last" hides the first s, so decoding needs its own object: d83d
  // and de00 join into U+1F600, four bytes of UTF-8.
  auto escapes = parse_json_object("{\"s\":\"\\u00e4\\ud83d\\ude00\\u2014\"}");
  ASSERT_TRUE(escapes.has_value());
  EXPECT_EQ(escapes->string_member("s"), "\xC3\xA4\xF0\x9F\x98\x80\xE2\x80\x94");
}

TEST(ParseJsonObject, RejectsWhatIsNotOneObject) {
  // Nested values are skipped, yet still checked: [1,] and {"b"} inside a member reject the whole
  // text.
  const char* texts[] = {
      "",
      "{",
      "}",
      "[]",
      "\"s\"",
      "{} {}",
      "{\"a\"}",
      "{\"a\":}",
      "{\"a\":1,}",
      "{,}",
      "{\"a\":[1 2]}",
      "{\"a\":[1,]}",
      "{\"a\":{\"b\"}}",
      "{\"a\":01}",
      "{\"a\":1.}",
      "{\"a\":tru}",
      "{\"a\":\"\x01\"}",
      "{\"a\":\"\\q\"}",
      "{\"a\":\"\\u12\"}",
      "{\"a\":[}",
      "{\"a\":{]}",
      "{a:1}",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_json_object(text).has_value());
  }
}

TEST(ParseJsonObject, DeepNestingIsSkippedWithoutRecursion) {
  // 200000 open brackets would cost a recursive reader one stack frame each. The command comes
  // after them, so finding it shows the reader left the nesting at the right place.
  std::string deep =
      "{\"payload\":" + std::string(200000, '[') + std::string(200000, ']') + ",\"command\":\"c\"}";
  auto object = parse_json_object(deep);
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(object->string_member("command"), "c");
}

TEST(DecodedPath, TakesTheCommandFromAnIpcAddress) {
  struct Case {
    const char* url;
    const char* path;
  };
  // The path ends at a raw ? or #, while %3F and %23 decode into the name, so the cut must come
  // before decoding. A % without two hex digits after it stays as it is.
  const Case cases[] = {
      {"ipc://localhost/start_dragging", "start_dragging"},
      {"ipc://localhost/", ""},
      {"ipc://localhost", ""},
      {"ipc://localhost/odd%20name%2F%3F%23%25", "odd name/?#%"},
      {"ipc://localhost/n%C3%A4me", "n\xC3\xA4me"},
      {"ipc://localhost/a?query#fragment", "a"},
      {"ipc://localhost/100%", "100%"},
      {"ipc://localhost/%zz%4", "%zz%4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(decoded_path(c.url), c.path);
  }
  // Built with an explicit length, because a C string in the table would end at the NUL and read
  // as empty.
  EXPECT_EQ(decoded_path("ipc://localhost/%00"), std::string("\0", 1));
}

TEST(FindHeader, IgnoresAsciiCase) {
  // Both names match, and the first entry's value is returned.
  std::vector<Header> headers = {{"x-vantrel-key", "a"}, {"X-Vantrel-Key", "b"}};
  EXPECT_EQ(find_header(headers, "X-VANTREL-KEY"), "a");
  EXPECT_FALSE(find_header(headers, "X-Vantrel-Keys").has_value());
}

}  // namespace
}  // namespace vantrel::window
