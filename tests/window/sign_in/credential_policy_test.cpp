/*
 * Pins down which hosts may receive credentials and what a sign-in challenge leads to. One table
 * puts each scheme and host to may_receive_credentials under two scopes, a second builds a
 * Challenge per row and compares decide_credentials with the expected action. Two plain tests
 * follow, one for the loopback exception of the demo scope, one for finding a proxy in a list by
 * host and port. The scopes are constants and the tests share nothing else, so they can run in any
 * order.
 */
#include "window/sign_in/credential_policy.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Holds one sign-in host without a leading dot and one with it, because the two forms match
// differently: x.login.idp.example is refused while a.sso.example is accepted. The last field is
// the one that lets loopback http through.
const CredentialScope kScope{"corp.example", {"login.idp.example", ".sso.example"}, false};
// Differs from kScope in two ways, the loopback flag and the empty list of sign-in hosts. That is
// why login.idp.example is accepted in the product column and refused in the demo column.
const CredentialScope kDemoScope{"corp.example", {}, true};

struct HostCase {
  const char* scheme;
  const char* host;
  bool product;  // may receive credentials in the product build
  bool demo;     // in the demo build (loopback http)
};

class CredentialHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(CredentialHost, OnlyTheOrganisationOverHttps) {
  const auto& c = GetParam();
  // Both checks are EXPECT, so a failure under the first scope does not hide the result under the
  // second. The message gives the row as a URL, since the case struct has no name field.
  EXPECT_EQ(may_receive_credentials(c.scheme, c.host, kScope), c.product) << c.scheme << "://" << c.host;
  EXPECT_EQ(may_receive_credentials(c.scheme, c.host, kDemoScope), c.demo) << c.scheme << "://" << c.host;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CredentialHost,
    ::testing::Values(
        HostCase{"https", "corp.example", true, true},
        HostCase{"https", "dashboard.corp.example", true, true},
        HostCase{"https", "a.b.corp.example", true, true},
        // Plain http never, even on the domain.
        HostCase{"http", "dashboard.corp.example", false, false},
        // Look-alikes and outside hosts.
        HostCase{"https", "evilcorp.example", false, false},
        HostCase{"https", "corp.example.evil.test", false, false},
        HostCase{"https", "CORP.example", false, false}, HostCase{"https", "corp.example.", false, false},
        HostCase{"https", "", false, false},
        // Sign-in hosts: exact, or with the leading dot the host and those under it.
        HostCase{"https", "login.idp.example", true, false},
        HostCase{"https", "x.login.idp.example", false, false},
        HostCase{"http", "login.idp.example", false, false}, HostCase{"https", "sso.example", true, false},
        HostCase{"https", "a.sso.example", true, false},
        // Loopback: only over http in the demo build (https loopback is outside the domain).
        HostCase{"http", "127.0.0.1", false, true}, HostCase{"http", "127.1.2.3", false, true},
        HostCase{"http", "localhost", false, true}, HostCase{"http", "[::1]", false, true},
        HostCase{"http", "127.0.0.1.evil.test", false, false}, HostCase{"http", "127.0.0.256", false, false},
        HostCase{"http", "128.0.0.1", false, false}, HostCase{"https", "127.0.0.1", false, false},
        // Other schemes never.
        HostCase{"ftp", "corp.example", false, false}, HostCase{"wss", "corp.example", false, false}));

struct DecisionCase {
  // Serves as the failure message and, with its punctuation replaced, as the test's name, so it
  // must stay unique after that replacement.
  const char* name;
  ChallengeKind kind;
  const char* scheme;
  const char* host;
  bool for_proxy;
  // The rows set this only together with for_proxy; it is what separates a proxy that may be
  // answered from one that is refused.
  bool proxy_configured;
  // Tries already refused for this load, not the number of the current one: 2 means the third try
  // is due and still asks, 3 means refuse.
  int failed;
  CredentialAction expected;
};

class CredentialDecisionTable : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(CredentialDecisionTable, Decides) {
  const auto& c = GetParam();
  // The initialisers are positional and must follow the field order of Challenge. The port is 443
  // in all rows, the http ones too, so this table says nothing about ports.
  Challenge challenge{c.kind, c.scheme, c.host, 443, c.for_proxy, c.proxy_configured, c.failed};
  EXPECT_EQ(decide_credentials(challenge, kScope), c.expected) << c.name;
}

using K = ChallengeKind;
using A = CredentialAction;
constexpr const char* kDash = "dashboard.corp.example";
// Lies outside the domain and the sign-in hosts of kScope, so a row that still asks shows that the
// proxy flags decided, not the host.
constexpr const char* kProxy = "proxy.net.example";

// The cap of three applies to passwords only: Negotiate after 5 failures still gets the system's
// ticket, and a PIN challenge after 3 still goes to the certificate decisions. An organisation
// host does not help a proxy the system has not named, as the unnamed row on the domain shows.
INSTANTIATE_TEST_SUITE_P(
    Table, CredentialDecisionTable,
    ::testing::Values(
        // Passwords on the organisation's https hosts: asked, at most three times for one load.
        DecisionCase{"basic first", K::Basic, "https", kDash, false, false, 0, A::AskPassword},
        DecisionCase{"digest", K::Digest, "https", kDash, false, false, 0, A::AskPassword},
        DecisionCase{"ntlm", K::Ntlm, "https", kDash, false, false, 0, A::AskPassword},
        DecisionCase{"sign-in host", K::Basic, "https", "login.idp.example", false, false, 0, A::AskPassword},
        DecisionCase{"second try", K::Basic, "https", kDash, false, false, 1, A::AskPassword},
        DecisionCase{"third try", K::Digest, "https", kDash, false, false, 2, A::AskPassword},
        DecisionCase{"after three refused", K::Basic, "https", kDash, false, false, 3, A::Refuse},
        DecisionCase{"far past the cap", K::Ntlm, "https", kDash, false, false, 40, A::Refuse},
        // Refused without asking: outside hosts, plain http, unknown schemes.
        DecisionCase{"outside host", K::Basic, "https", "evil.test", false, false, 0, A::Refuse},
        DecisionCase{"plain http", K::Basic, "http", kDash, false, false, 0, A::Refuse},
        DecisionCase{"http sign-in host", K::Digest, "http", "login.idp.example", false, false, 0, A::Refuse},
        DecisionCase{"unknown scheme", K::Unknown, "https", kDash, false, false, 0, A::Refuse},
        // Kerberos: the system's ticket, only to the organisation.
        DecisionCase{"negotiate", K::Negotiate, "https", kDash, false, false, 0, A::SystemDefault},
        DecisionCase{"negotiate retried", K::Negotiate, "https", kDash, false, false, 5, A::SystemDefault},
        DecisionCase{"negotiate outside", K::Negotiate, "https", "evil.test", false, false, 0, A::Refuse},
        DecisionCase{"negotiate http", K::Negotiate, "http", kDash, false, false, 0, A::Refuse},
        // Proxies: only the one the system names, worded as a proxy, with the same cap.
        DecisionCase{"proxy", K::Basic, "http", kProxy, true, true, 0, A::AskProxyPassword},
        DecisionCase{"proxy digest", K::Digest, "http", kProxy, true, true, 2, A::AskProxyPassword},
        DecisionCase{"proxy after three", K::Basic, "http", kProxy, true, true, 3, A::Refuse},
        DecisionCase{"unnamed proxy", K::Basic, "http", kProxy, true, false, 0, A::Refuse},
        DecisionCase{"proxy on the domain, unnamed", K::Basic, "https", kDash, true, false, 0, A::Refuse},
        DecisionCase{"proxy negotiate", K::Negotiate, "http", kProxy, true, true, 0, A::SystemDefault},
        DecisionCase{"unnamed proxy negotiate", K::Negotiate, "http", kProxy, true, false, 0, A::Refuse},
        // Certificates and PINs belong to the certificate decisions, whatever the host; trust to the system.
        DecisionCase{"certificate", K::ClientCertificate, "https", "evil.test", false, false, 0,
                     A::LeaveToCertificates},
        DecisionCase{"pin", K::CertificatePin, "https", kDash, false, false, 3, A::LeaveToCertificates},
        DecisionCase{"server trust", K::ServerTrust, "https", "evil.test", false, false, 0,
                     A::SystemDefault}),
    [](const auto& test_case) {
      std::string name = test_case.param.name;
      for (char& ch : name) {
        // GoogleTest takes only letters, digits and underscores in a parameter name, so "sign-in
        // host" becomes "sign_in_host". The cast is needed because isalnum is undefined for a
        // negative char.
        if (!std::isalnum(static_cast<unsigned char>(ch)))
          ch = '_';
      }
      return name;
    });

TEST(CredentialDecision, LoopbackHttpOnlyInTheDemoBuild) {
  Challenge challenge{K::Basic, "http", "127.0.0.1", 8080, false, false, 0};
  EXPECT_EQ(decide_credentials(challenge, kScope), A::Refuse);
  EXPECT_EQ(decide_credentials(challenge, kDemoScope), A::AskPassword);
  // The demo exception widens the hosts, not the number of tries: the same challenge that was just
  // asked is refused at three failures.
  challenge.failed_attempts = 3;
  EXPECT_EQ(decide_credentials(challenge, kDemoScope), A::Refuse);
}

TEST(ConfiguredProxyScheme, MatchesHostAndPortOfANamedProxy) {
  const std::vector<std::string> none{"direct://"};
  // Two entries leave out the port on purpose. They must match at the default of their scheme, 80
  // for http and 443 for https, so plain.example at 3128 finds nothing. The direct entry names no
  // host and must not match the empty host with port 0.
  const std::vector<std::string> named{"direct://", "http://proxy.net.example:3128",
                                       "socks5://s.example:1080", "http://plain.example",
                                       "https://tls.example"};
  struct Case {
    const char* host;
    std::uint16_t port;
    // A reference to one of the two vectors above, which have to outlive the cases.
    const std::vector<std::string>& list;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"proxy.net.example", 3128, named, "http"},
      {"proxy.net.example", 8080, named, std::nullopt},
      {"other.example", 3128, named, std::nullopt},
      {"PROXY.net.example", 3128, named, std::nullopt},
      {"plain.example", 80, named, "http"},
      {"plain.example", 3128, named, std::nullopt},
      {"tls.example", 443, named, "https"},
      {"s.example", 1080, named, "socks5"},
      {"proxy.net.example", 3128, none, std::nullopt},
      {"", 0, named, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(configured_proxy_scheme(c.host, c.port, c.list), c.expected) << c.host << ":" << c.port;
}

}  // namespace
}  // namespace vantrel
