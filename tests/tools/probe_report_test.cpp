#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe_report.hpp"

namespace vantrel::tools {
namespace {

TEST(JsonString, EscapesControlsAndReplacesIllFormedUtf8) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain https://a.test/?q=1", R"("plain https://a.test/?q=1")"},
      {"quote\" back\\slash /", R"("quote\" back\\slash /")"},
      {"\r\n\t\b\f", R"("\r\n\t\b\f")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
      // Well-formed UTF-8 is kept: 2, 3 and 4 byte sequences.
      {"b\xC3\xBC"
       "cher \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"b\xC3\xBC"
       "cher \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      // Ill-formed: a lone continuation byte, a truncated sequence, an overlong form, a surrogate, a code
      // point above U+10FFFF, bytes that never occur. One replacement per maximal ill-formed subpart.
      {"a\x80"
       "b",
       R"("a\ufffdb")"},
      {"a\xE2\x82", R"("a\ufffd")"},
      {"\xE2\x82"
       "b",
       R"("\ufffdb")"},
      {"\xC0\xAF", R"("\ufffd\ufffd")"},
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"\xF0\x9F\x98", R"("\ufffd")"},
      {"\xFE\xFF", R"("\ufffd\ufffd")"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(json_string(c.in), c.out) << c.in;
}

TEST(ProbeReport, FieldsAndDecision) {
  EXPECT_EQ(probe_report("https://App.Corp.Example/x", "corp.example"),
            R"({"input":"https://App.Corp.Example/x","ok":true,"href":"https://app.corp.example/x",)"
            R"("scheme":"https","host":"app.corp.example","decision":"allow"})");
  EXPECT_EQ(probe_report("https://news.test:443/a?b#c", "corp.example"),
            R"({"input":"https://news.test:443/a?b#c","ok":true,"href":"https://news.test/a?b#c",)"
            R"("scheme":"https","host":"news.test","decision":"open-external"})");
  EXPECT_EQ(probe_report("mailto:x@corp.example", "corp.example"),
            R"({"input":"mailto:x@corp.example","ok":true,"href":"mailto:x@corp.example",)"
            R"("scheme":"mailto","host":null,"decision":"refuse"})");
  const std::vector<std::string> sign_in{"login.idp.test"};
  EXPECT_EQ(
      probe_report("https://Login.Idp.Test/authorize", "corp.example", sign_in),
      R"({"input":"https://Login.Idp.Test/authorize","ok":true,"href":"https://login.idp.test/authorize",)"
      R"("scheme":"https","host":"login.idp.test","decision":"allow-sign-in"})");
  EXPECT_EQ(probe_report("http://login.idp.test/", "corp.example", sign_in),
            R"({"input":"http://login.idp.test/","ok":true,"href":"http://login.idp.test/",)"
            R"("scheme":"http","host":"login.idp.test","decision":"open-external"})");
  EXPECT_EQ(probe_report("no scheme", "corp.example"),
            R"({"input":"no scheme","ok":false,"href":null,"scheme":null,"host":null,"decision":"refuse"})");
}

}  // namespace
}  // namespace vantrel::tools
