#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/navigation/navigation_policy.hpp"

namespace vantrel {
namespace {

constexpr std::string_view kDomain = "corp.example";

// Stands in for the external opener: records every address it is given, in order.
struct RecordingOpener {
  std::vector<std::string> addresses;
  bool fail = false;
  NavigationPolicy::Opener as_opener() {
    return [this](std::string address) -> Result<void> {
      addresses.push_back(std::move(address));
      if (fail)
        return make_error("Launcher", "Launcher \"x\" failed with exit status: 1");
      return {};
    };
  }
};

TEST(HostIsAllowed, ByteExactSuffixRule) {
  struct Case {
    std::string_view host;
    bool allowed;
  };
  const Case cases[] = {
      {"corp.example", true},
      {"a.corp.example", true},
      {"a.b.c.d.corp.example", true},
      {".corp.example", true},  // nothing before the dot still counts
      {"..corp.example", true},
      {"evilcorp.example", false},   // a letter directly in front
      {"evil-corp.example", false},  // a hyphen directly in front
      {"corp.example.", false},      // trailing dot
      {"corp.example.evil.test", false},
      {"CORP.example", false},  // case-sensitive: only the parser's lower-case spelling matches
      {"a.CORP.EXAMPLE", false},
      {"orp.example", false},
      {"example", false},
      {"", false},
      {"corp.example:443", false},  // a host never carries a port; a text that does is not the domain
  };
  for (const auto& c : cases)
    EXPECT_EQ(host_is_allowed(c.host, kDomain), c.allowed) << '"' << c.host << '"';
  // An empty domain would otherwise let any host ending in "." through.
  EXPECT_FALSE(host_is_allowed("", ""));
  EXPECT_FALSE(host_is_allowed("evil.", ""));
  EXPECT_FALSE(host_is_allowed("x", ""));
}

TEST(IsValidAllowedDomain, SameRuleAsTheBuildSetting) {
  for (std::string_view good : {"corp.example", "a", "a-b.c0", "xn--bcher-kva.example", "1.2", "a.b.c.d"}) {
    EXPECT_TRUE(is_valid_allowed_domain(good)) << good;
  }
  for (std::string_view bad :
       {"", ".corp.example", "corp.example.", "corp..example", "Corp.example", "-a.example", "a-.example",
        "corp.example:443", "corp_x.example", "bücher.example", "a b", "*.example", "corp.example/"}) {
    EXPECT_FALSE(is_valid_allowed_domain(bad)) << bad;
  }
}

// Each case: the request URL's text, whether it loads, and what reaches the opener (empty: nothing).
struct PolicyCase {
  std::string_view input;
  bool allowed;
  std::string_view handed_over;
};

const PolicyCase kPolicyCases[] = {
    // The domain itself, with any port, path, query or fragment.
    {"https://corp.example/", true, ""},
    {"https://corp.example:8443/a/b?q=1#frag", true, ""},
    {"http://corp.example/", true, ""},
    // Sub-domains at any depth, and the lone ".domain" host.
    {"https://app.corp.example/", true, ""},
    {"https://a.b.c.corp.example/x", true, ""},
    {"https://.corp.example/", true, ""},
    // Upper case in a special scheme's host is lowered by the parser before the test.
    {"HTTPS://APP.CORP.EXAMPLE/Path", true, ""},
    {"https://App.Corp.Example/", true, ""},
    // Internationalised and full-width spellings that the parser maps onto the domain.
    {"https://b\xC3\xBC"
     "cher.corp.example/",
     true, ""},
    {"https://app\xEF\xBC\x8E"
     "corp.example/",
     true, ""},
    // The scheme plays no part in the host test.
    {"ftp://corp.example/file", true, ""},
    {"ws://corp.example/socket", true, ""},
    {"wss://live.corp.example/", true, ""},
    {"foo://corp.example/x", true, ""},
    {"file://corp.example/share", true, ""},
    // User information never counts, whichever side the domain is on.
    {"https://user:pw@app.corp.example/", true, ""},

    // Look-alikes: handed over as the parser serialised them.
    {"https://evilcorp.example/", false, "https://evilcorp.example/"},
    {"https://evil-corp.example/login", false, "https://evil-corp.example/login"},
    {"https://corp.example./", false, "https://corp.example./"},
    {"https://corp.example.evil.test/", false, "https://corp.example.evil.test/"},
    {"https://corp.example@evil.test/", false, "https://corp.example@evil.test/"},
    {"https://corp.example:pw@evil.test/", false, "https://corp.example:pw@evil.test/"},
    // The serialisation is handed over: default port dropped, host lowered, query and fragment kept.
    {"HTTP://Other.TEST:80/Path?a=1&b=2#top", false, "http://other.test/Path?a=1&b=2#top"},
    {"https://other.test:8443", false, "https://other.test:8443/"},
    // IP hosts never match.
    {"http://127.0.0.1/", false, "http://127.0.0.1/"},
    {"https://0x7f.1/", false, "https://127.0.0.1/"},
    {"http://[::1]:8080/x", false, "http://[::1]:8080/x"},
    {"https://[2001:DB8:0:0:0:0:0:1]/", false, "https://[2001:db8::1]/"},

    // Other schemes outside the domain go nowhere.
    {"ftp://evil.test/", false, ""},
    {"ws://evil.test/", false, ""},
    // A non-special scheme keeps its host's case, so an upper-case spelling does not match.
    {"foo://CORP.EXAMPLE/x", false, ""},
    {"foo://Corp.example/x", false, ""},
    // No host at all.
    {"mailto:someone@corp.example", false, ""},
    {"tel:+15550100", false, ""},
    {"data:text/html,<a href=https://evil.test>x</a>", false, ""},
    {"blob:https://corp.example/6f1c3a52-0000-4000-8000-000000000000", false, ""},
    {"about:blank", false, ""},
    {"about:srcdoc", false, ""},
    {"javascript:alert(1)", false, ""},
    {"file:///etc/passwd", false, ""},
    {"file://evil.test/share", false, ""},

    // Texts the parser rejects: cancelled, never handed off.
    {"", false, ""},
    {"not a url", false, ""},
    {"https://exa mple.test/", false, ""},
    {"http://[::1/", false, ""},
    {"https://evil.test:99999/", false, ""},
    {"https://%zz.test/", false, ""},
    {"https://", false, ""},
};

TEST(NavigationPolicy, DecidesEachAddressAndHandsOverOnlyOutsideWebAddresses) {
  for (const auto& c : kPolicyCases) {
    RecordingOpener opener;
    NavigationPolicy policy{std::string(kDomain), opener.as_opener()};
    EXPECT_EQ(policy.allow_navigation_text(c.input), c.allowed) << c.input;
    std::vector<std::string> expected;
    if (!c.handed_over.empty())
      expected.emplace_back(c.handed_over);
    EXPECT_EQ(opener.addresses, expected) << c.input;
  }
}

TEST(NavigationPolicy, ClassificationMatchesTheDecision) {
  for (const auto& c : kPolicyCases) {
    auto parsed = url::parse(c.input);
    if (!parsed)
      continue;
    auto expected = c.allowed                ? NavigationDecision::Allow
                    : !c.handed_over.empty() ? NavigationDecision::OpenExternal
                                             : NavigationDecision::Refuse;
    EXPECT_EQ(classify_navigation(*parsed, kDomain), expected) << c.input;
  }
}

TEST(NavigationPolicy, RemembersNothing) {
  RecordingOpener opener;
  NavigationPolicy policy{std::string(kDomain), opener.as_opener()};
  // The same outside link followed twice is handed over twice; a refused address stays refused.
  EXPECT_FALSE(policy.allow_navigation_text("https://news.test/a"));
  EXPECT_FALSE(policy.allow_navigation_text("mailto:x@corp.example"));
  EXPECT_TRUE(policy.allow_navigation_text("https://corp.example/"));
  EXPECT_FALSE(policy.allow_navigation_text("https://news.test/a"));
  EXPECT_FALSE(policy.allow_navigation_text("mailto:x@corp.example"));
  EXPECT_EQ(opener.addresses, (std::vector<std::string>{"https://news.test/a", "https://news.test/a"}));
}

TEST(NavigationPolicy, AFailingOpenerStillCancels) {
  RecordingOpener opener;
  opener.fail = true;
  NavigationPolicy policy{std::string(kDomain), opener.as_opener()};
  EXPECT_FALSE(policy.allow_navigation_text("https://news.test/"));
  EXPECT_EQ(opener.addresses.size(), 1u);
  EXPECT_TRUE(policy.allow_navigation_text("https://corp.example/"));
  EXPECT_EQ(opener.addresses.size(), 1u);
}

TEST(NavigationPolicy, NoOpenerMeansNoHandOff) {
  NavigationPolicy policy{std::string(kDomain), nullptr};
  EXPECT_FALSE(policy.allow_navigation_text("https://news.test/"));
  EXPECT_TRUE(policy.allow_navigation_text("https://corp.example/"));
}

TEST(IsValidSignInHost, AHostOrADotAndAHost) {
  for (std::string_view good :
       {"login.idp.test", ".idp.test", "localhost", ".xn--bcher-kva.example", "1.2.3.4"})
    EXPECT_TRUE(is_valid_sign_in_host(good)) << good;
  for (std::string_view bad :
       {"", ".", "..idp.test", "login.idp.test.", "Login.idp.test", "login.idp.test:443", "*.idp.test",
        "https://login.idp.test", "login.idp.test/", "login idp.test"})
    EXPECT_FALSE(is_valid_sign_in_host(bad)) << bad;
}

TEST(SignInEntry, ExactOrLeadingDotAndRedundancy) {
  struct Case {
    std::string_view host;
    std::string_view entry;
    bool matches;
  };
  const Case cases[] = {
      {"login.idp.test", "login.idp.test", true},
      {"a.login.idp.test", "login.idp.test", false},  // exact means exact
      {"idp.test", "login.idp.test", false},
      {"login.idp.test", ".login.idp.test", true},      // the leading dot takes the host itself...
      {"a.b.login.idp.test", ".login.idp.test", true},  // ...and every host under it
      {".login.idp.test", ".login.idp.test", true},
      {"xlogin.idp.test", ".login.idp.test", false},
      {"login.idp.test.evil.test", ".login.idp.test", false},
      {"login.idp.test.", "login.idp.test", false},
      {"LOGIN.idp.test", "login.idp.test", false},
      {"", "", false},
      {"x", "", false},
      {"evil.", ".", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host_matches_sign_in_entry(c.host, c.entry), c.matches) << c.host << " / " << c.entry;

  EXPECT_TRUE(sign_in_entry_is_redundant("corp.example", kDomain));
  EXPECT_TRUE(sign_in_entry_is_redundant(".corp.example", kDomain));
  EXPECT_TRUE(sign_in_entry_is_redundant("login.corp.example", kDomain));
  EXPECT_FALSE(sign_in_entry_is_redundant("login-corp.example", kDomain));
  EXPECT_FALSE(sign_in_entry_is_redundant("corp.example.idp.test", kDomain));
  EXPECT_FALSE(sign_in_entry_is_redundant(".example", kDomain));  // wider than the domain, not inside it
}

// Decisions of a build with an identity provider: one host exactly, one with its sub-domains, one
// internationalised host in its xn-- form.
const std::vector<std::string> kSignInHosts{"login.idp.test", ".sso.example.net", "xn--bcher-kva.example"};

struct SignInCase {
  std::string_view input;
  NavigationDecision decision;
  std::string_view handed_over;
};

const SignInCase kSignInCases[] = {
    {"https://login.idp.test/authorize?client=corp&state=x#f", NavigationDecision::AllowSignIn, ""},
    {"HTTPS://LOGIN.IDP.TEST:8443/Path", NavigationDecision::AllowSignIn,
     ""},  // any port; host lowered first
    {"https://user:pw@login.idp.test/", NavigationDecision::AllowSignIn, ""},
    {"https://sso.example.net/", NavigationDecision::AllowSignIn, ""},
    {"https://a.b.sso.example.net/renew", NavigationDecision::AllowSignIn, ""},
    {"https://b\xC3\xBC"
     "cher.example/",
     NavigationDecision::AllowSignIn, ""},
    // The organisation's own domain is decided as before, whatever the scheme.
    {"https://corp.example/", NavigationDecision::Allow, ""},
    {"http://app.corp.example/", NavigationDecision::Allow, ""},
    // Look-alikes of the exact host: a sub-domain, a prefix, a suffix, user information, a trailing dot.
    {"https://a.login.idp.test/", NavigationDecision::OpenExternal, "https://a.login.idp.test/"},
    {"https://xlogin.idp.test/", NavigationDecision::OpenExternal, "https://xlogin.idp.test/"},
    {"https://login.idp.test.evil.test/", NavigationDecision::OpenExternal,
     "https://login.idp.test.evil.test/"},
    {"https://login.idp.test@evil.test/", NavigationDecision::OpenExternal,
     "https://login.idp.test@evil.test/"},
    {"https://login.idp.test./", NavigationDecision::OpenExternal, "https://login.idp.test./"},
    {"https://idp.test/", NavigationDecision::OpenExternal, "https://idp.test/"},
    {"https://evil.test/?next=https://login.idp.test/", NavigationDecision::OpenExternal,
     "https://evil.test/?next=https://login.idp.test/"},
    // Look-alikes of the leading-dot entry.
    {"https://evilsso.example.net/", NavigationDecision::OpenExternal, "https://evilsso.example.net/"},
    {"https://example.net/", NavigationDecision::OpenExternal, "https://example.net/"},
    {"https://sso.example.net.evil.test/", NavigationDecision::OpenExternal,
     "https://sso.example.net.evil.test/"},
    {"https://sso.example.net@evil.test/", NavigationDecision::OpenExternal,
     "https://sso.example.net@evil.test/"},
    // Only https: a sign-in host's plain http address goes to the browser like any outside address, and
    // other schemes go nowhere.
    {"http://login.idp.test/authorize", NavigationDecision::OpenExternal, "http://login.idp.test/authorize"},
    {"http://a.sso.example.net/", NavigationDecision::OpenExternal, "http://a.sso.example.net/"},
    {"wss://login.idp.test/", NavigationDecision::Refuse, ""},
    {"ftp://login.idp.test/", NavigationDecision::Refuse, ""},
    {"foo://login.idp.test/", NavigationDecision::Refuse, ""},
    {"blob:https://login.idp.test/6f1c3a52-0000-4000-8000-000000000000", NavigationDecision::Refuse, ""},
};

TEST(NavigationPolicy, SignInHostsLoadOverHttpsOnly) {
  for (const auto& c : kSignInCases) {
    auto parsed = url::parse(c.input);
    ASSERT_TRUE(parsed) << c.input;
    EXPECT_EQ(classify_navigation(*parsed, kDomain, kSignInHosts), c.decision) << c.input;

    RecordingOpener opener;
    NavigationPolicy policy{std::string(kDomain), opener.as_opener(), kSignInHosts};
    bool allowed = c.decision == NavigationDecision::Allow || c.decision == NavigationDecision::AllowSignIn;
    EXPECT_EQ(policy.allow_navigation_text(c.input), allowed) << c.input;
    std::vector<std::string> expected;
    if (!c.handed_over.empty())
      expected.emplace_back(c.handed_over);
    EXPECT_EQ(opener.addresses, expected) << c.input;
  }
}

TEST(NavigationPolicy, AnEmptySignInListDecidesTheWholeTableAsBefore) {
  const std::vector<std::string> none;
  for (const auto& c : kPolicyCases) {
    RecordingOpener opener;
    NavigationPolicy policy{std::string(kDomain), opener.as_opener(), none};
    EXPECT_EQ(policy.allow_navigation_text(c.input), c.allowed) << c.input;
    EXPECT_EQ(opener.addresses.size(), c.handed_over.empty() ? 0u : 1u) << c.input;
    if (auto parsed = url::parse(c.input)) {
      EXPECT_NE(classify_navigation(*parsed, kDomain, none), NavigationDecision::AllowSignIn) << c.input;
      EXPECT_EQ(classify_navigation(*parsed, kDomain, none), classify_navigation(*parsed, kDomain))
          << c.input;
    }
  }
}

TEST(NavigationPolicy, SignInHostsChangeNothingElseInTheTable) {
  // None of the existing cases names a sign-in host, so a build with the list decides them all as before.
  for (const auto& c : kPolicyCases) {
    RecordingOpener opener;
    NavigationPolicy policy{std::string(kDomain), opener.as_opener(), kSignInHosts};
    EXPECT_EQ(policy.allow_navigation_text(c.input), c.allowed) << c.input;
    EXPECT_EQ(opener.addresses.size(), c.handed_over.empty() ? 0u : 1u) << c.input;
  }
}

}  // namespace
}  // namespace vantrel
