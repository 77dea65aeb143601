/*
 * Pins down the exact wording of the sign-in sheet and the counting of refused passwords. The
 * first three tests compare returned text with literal strings: an address, a cleaned realm and
 * the full set of lines built from a challenge. The last test drives one PasswordAttempts object
 * through a sequence of calls, so each expected count depends on the calls above it and the steps
 * cannot be reordered.
 */
#include "window/sign_in/sign_in_sheet.hpp"

#include <gtest/gtest.h>

#include "window/sign_in/password_attempts.hpp"

namespace vantrel {
namespace {

TEST(ChallengeAddress, PortOnlyWhenNotTheDefault) {
  struct Case {
    const char* scheme;
    const char* host;
    std::uint16_t port;
    const char* expected;
  };
  // The default port depends on the scheme: 80 disappears after http but stays after https. Port 0
  // is left out as well.
  const Case cases[] = {
      {"https", "dashboard.corp.example", 443, "https://dashboard.corp.example"},
      {"https", "dashboard.corp.example", 8443, "https://dashboard.corp.example:8443"},
      {"http", "proxy.example", 80, "http://proxy.example"},
      {"http", "proxy.example", 3128, "http://proxy.example:3128"},
      {"https", "h.example", 80, "https://h.example:80"},
      {"http", "127.0.0.1", 0, "http://127.0.0.1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(challenge_address(c.scheme, c.host, c.port), c.expected);
}

TEST(RealmForDisplay, QuotesOnlyPrintableTextOfBoundedLength) {
  struct Case {
    std::string realm;
    std::string expected;
  };
  // Dropped characters leave no gap, so "line\nbreak" closes up to "linebreak". U+202E and U+0085
  // are well-formed UTF-8 and still go, because one reverses the text direction and the other is a
  // control. Eighty characters pass whole; at 81 the text is cut to 80 and an ellipsis is added.
  const Case cases[] = {
      {"Staff area", "Staff area"},
      {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
      {"line\nbreak\r\ttab", "linebreaktab"},
      {"bad\xFF\xC3utf8", "badutf8"},
      {"over\xE2\x80\xAEride", "override"},
      {"c1\xC2\x85next", "c1next"},
      {std::string(80, 'a'), std::string(80, 'a')},
      {std::string(81, 'a'), std::string(80, 'a') + "\xE2\x80\xA6"},
      {std::string(100, 'a') + "\n", std::string(80, 'a') + "\xE2\x80\xA6"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(realm_for_display(c.realm), c.expected) << c.realm;
}

TEST(SignInSheetText, SiteAndProxyWording) {
  Challenge site{ChallengeKind::Basic, "https", "dashboard.corp.example", 8443, false, false, 0};
  auto text = sign_in_sheet_text(site, 8443, "Staff");
  EXPECT_EQ(text.title, "Sign In");
  EXPECT_EQ(text.heading, "https://dashboard.corp.example:8443 asks for a user name and password.");
  EXPECT_EQ(text.realm_line, "The site says: \xE2\x80\x9CStaff\xE2\x80\x9D");
  EXPECT_EQ(text.retry_note, "");
  EXPECT_EQ(text.remember_label, "Remember this password");

  // The final 2, against 0 above, brings out the retry note, and the empty realm gives an empty
  // line instead of a pair of empty quotes.
  Challenge proxy{ChallengeKind::Basic, "http", "proxy.example", 3128, true, true, 2};
  text = sign_in_sheet_text(proxy, 3128, "");
  EXPECT_EQ(text.title, "Proxy Sign In");
  EXPECT_EQ(text.heading, "The proxy http://proxy.example:3128 asks for a user name and password.");
  EXPECT_EQ(text.realm_line, "");
  EXPECT_EQ(text.retry_note, "The user name or password was not accepted. Try again.");
}

TEST(PasswordAttempts, CountsRefusedAnswersPerSpaceUntilTheNextLoad) {
  PasswordAttempts attempts;
  EXPECT_EQ(attempts.on_challenge("a", false), 0);
  attempts.on_answered("a");
  EXPECT_EQ(attempts.on_challenge("a", true), 1);
  attempts.on_answered("a");
  EXPECT_EQ(attempts.on_challenge("b", false), 0);  // another realm counts apart
  // The challenge for "b" in between does not disturb "a": its answer, recorded before that, still
  // makes this retry the second refusal.
  EXPECT_EQ(attempts.on_challenge("a", true), 2);
  attempts.on_answered("a");
  EXPECT_EQ(attempts.on_challenge("a", true), 3);
  // A retry the engine raises without an answer of ours (a stored password it tried) counts nothing.
  EXPECT_EQ(attempts.on_challenge("c", true), 0);
  attempts.on_new_load();
  // The count had reached 3, and the new load has cleared it, so even a challenge marked as a
  // retry gives 0.
  EXPECT_EQ(attempts.on_challenge("a", true), 0);
  attempts.on_answered("a");
  // A first challenge starts again, even for a space answered before.
  EXPECT_EQ(attempts.on_challenge("a", false), 0);
}

}  // namespace
}  // namespace vantrel
