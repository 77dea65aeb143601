/*
 * Runs tables of cases through the notification rules that need no centre: which origin may
 * notify, how text from a page is cleaned and cut, what a badge shows, and how permission states
 * are named. Each row of the larger tables carries a description that is printed on failure, so a
 * new case needs only a new row.
 */
#include "window/notifications/notification_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::window {
namespace {

TEST(NotificationRules, WhoMayNotify) {
  // The entry with a leading dot covers hosts below it, such as a.sso.example.org.
  // auth.corp.example lies inside the allowed domain on purpose: the sign-in list has to win over
  // the domain.
  const std::vector<std::string> sign_in = {"login.idp.example", ".sso.example.org", "auth.corp.example"};
  const NotifyingPages product{"corp.example", sign_in, "https://dashboard.corp.example"};
  // Plain http passes here only because the origin equals the dashboard's exactly. Port 9000 on
  // the same host is refused, while an https page of the product's domain may use another port.
  const NotifyingPages demo{"localhost", {}, "http://localhost:8765"};
  struct Case {
    const char* what;
    const NotifyingPages& pages;
    const char* origin;
    bool main_frame;
    bool allowed;
  };
  // The domain must match whole labels at the end of the host: evilcorp.example ends in the same
  // letters but has no dot before them, and corp.example.evil.test has the domain in front. An
  // origin with a path or upper-case letters is refused, not normalised.
  const Case cases[] = {
      {"the dashboard", product, "https://dashboard.corp.example", true, true},
      {"another page of the domain", product, "https://wiki.corp.example", true, true},
      {"the domain itself", product, "https://corp.example", true, true},
      {"a port on the domain", product, "https://dashboard.corp.example:8443", true, true},
      {"a sub-frame of the dashboard", product, "https://dashboard.corp.example", false, false},
      {"plain http on the domain", product, "http://dashboard.corp.example", true, false},
      {"an outside page", product, "https://example.net", true, false},
      {"a look-alike suffix", product, "https://evilcorp.example", true, false},
      {"the domain inside another", product, "https://corp.example.evil.test", true, false},
      {"a sign-in host", product, "https://login.idp.example", true, false},
      {"under a sign-in entry with a dot", product, "https://a.sso.example.org", true, false},
      {"a sign-in host inside the domain", product, "https://auth.corp.example", true, false},
      {"an opaque origin", product, "null", true, false},
      {"no origin", product, "", true, false},
      {"a full address, not an origin", product, "https://dashboard.corp.example/x", true, false},
      {"upper case is not how an origin is written", product, "https://Dashboard.corp.example", true, false},
      {"a file page", product, "file://", true, false},
      {"the demo's loopback http dashboard", demo, "http://localhost:8765", true, true},
      {"the demo's loopback on another port", demo, "http://localhost:9000", true, false},
      {"the demo's dashboard in a sub-frame", demo, "http://localhost:8765", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(may_notify(c.pages, c.origin, c.main_frame), c.allowed) << c.what;
}

// The limit counts code points of the cleaned text, not bytes of the input. Three two-byte
// characters with limit 2 leave four bytes, and a removed override before "abc" still lets all
// three letters through a limit of 3.
TEST(NotificationRules, TextIsCleanedAndCut) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  // Exactly kTitleLimit characters long: this text stays whole, and the same text with one more
  // letter comes out as this again.
  const std::string a120(120, 'a');
  // Some literals are split before b because b is a hex digit and would otherwise extend the \x
  // escape in front of it.
  const Case cases[] = {
      {"plain text stays", "Approval needed", kTitleLimit, "Approval needed"},
      {"markup is text, not removed", "<b>bold</b> & <a href=x>", kBodyLimit, "<b>bold</b> & <a href=x>"},
      {"line breaks and tabs become spaces", "one\ntwo\tthree\r", kBodyLimit, "one two three "},
      {"other C0 controls go",
       std::string("a\x01\x07\x1b"
                   "b\x7f",
                   6),
       kBodyLimit, "ab"},
      {"C1 controls go",
       "a\xc2\x85\xc2\x9b"
       "b",
       kBodyLimit, "ab"},
      {"bidi overrides and isolates go", "pay\xe2\x80\xaelive\xe2\x80\xac \xe2\x81\xa6x\xe2\x81\xa9",
       kBodyLimit, "paylive x"},
      {"direction marks go",
       "a\xe2\x80\x8e"
       "b\xe2\x80\x8f",
       kBodyLimit, "ab"},
      {"an exact fit stays", a120, kTitleLimit, a120},
      {"one more is cut", a120 + "b", kTitleLimit, a120},
      {"cut on code points, not bytes", "\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xc3\xa9"},
      {"a four-byte character counts once", "\xf0\x9f\x94\x94!", 2, "\xf0\x9f\x94\x94!"},
      {"removed characters do not count",
       "\xe2\x80\xae"
       "abc",
       3, "abc"},
      {"invalid UTF-8 becomes U+FFFD",
       "a\xff"
       "b",
       kBodyLimit,
       "a\xef\xbf\xbd"
       "b"},
      {"a truncated sequence becomes one U+FFFD", "a\xe2\x80", kBodyLimit, "a\xef\xbf\xbd"},
      {"an encoded surrogate becomes U+FFFD", "\xed\xa0\x80", 1, "\xef\xbf\xbd"},
      {"an overlong form becomes U+FFFD", "\xc0\xaf", 1, "\xef\xbf\xbd"},
      {"empty stays empty", "", kBodyLimit, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clean_notification_text(c.text, c.limit), c.expected) << c.what;
}

// Zero looks like no badge, and a flag without a number shows a bullet. 99 is the last count
// written out; from 100 on the label stays "99+", however large the count.
TEST(NotificationRules, BadgeLabel) {
  struct Case {
    Badge badge;
    const char* label;
  };
  const Case cases[] = {
      {Badge::none(), ""},   {Badge::of(0), ""},      {Badge::flag(), "\u2022"},         {Badge::of(1), "1"},
      {Badge::of(99), "99"}, {Badge::of(100), "99+"}, {Badge::of(4294967295ULL), "99+"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(badge_label(c.badge), c.label) << c.badge.count;
}

TEST(NotificationRules, PermissionNames) {
  // Turning each state into its name and back must give the same state, so names that are written
  // can be read again.
  for (auto p :
       {NotificationPermission::kDefault, NotificationPermission::kGranted, NotificationPermission::kDenied})
    EXPECT_EQ(permission_from_name(permission_name(p)), p);
  // Names are matched with their case, so a capital letter gives no state at all.
  EXPECT_FALSE(permission_from_name("Granted"));
}

}  // namespace
}  // namespace vantrel::window
