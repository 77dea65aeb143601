// Credential decisions: which challenges of a server or a proxy get an answer, and which kind of answer.
// One rule holds for every credential, passwords and certificates alike: credentials go only to the
// organisation, that is over https to a host the navigation policy loads in the window (the domain or a
// sign-in host), or to the proxy the system names for the address. Plain http is accepted only for a
// loopback host, and only in a build whose own dashboard is a loopback http address (the demo).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The hosts that may receive credentials.
struct CredentialScope {
  std::string domain;
  std::vector<std::string> sign_in_hosts;
  // The demo build, whose dashboard is served over http on a loopback host.
  bool loopback_http = false;
};

// Whether `host` (as the URL parser writes it) is a loopback name: "localhost", 127.0.0.0/8 or [::1].
bool is_loopback_host(std::string_view host);

// The host rule for every credential: true for "https" and a host that the navigation policy loads in
// the window (equal to or under the domain, or matching a sign-in host entry); true for "http" and a
// loopback host when the scope allows loopback http; false for everything else. `scheme` and `host` are
// compared byte for byte, as the URL parser writes them.
bool may_receive_credentials(std::string_view scheme, std::string_view host, const CredentialScope& scope);

enum class ChallengeKind {
  Basic,
  Digest,
  Ntlm,
  Negotiate,
  ClientCertificate,
  CertificatePin,
  ServerTrust,
  Unknown,
};

// One authentication challenge as the engine reports it.
struct Challenge {
  ChallengeKind kind = ChallengeKind::Unknown;
  // The address that asks: the server of the page or resource, or the proxy itself when `for_proxy`.
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;
  bool for_proxy = false;
  // Only read when `for_proxy`: the asking proxy is one the system's proxy settings name for the address.
  bool proxy_is_configured = false;
  // How many answers to this challenge were already refused by the server during this load.
  int failed_attempts = 0;
};

enum class CredentialAction {
  AskPassword,          // the sign-in sheet, worded for the site
  AskProxyPassword,     // the sign-in sheet, worded for the proxy
  SystemDefault,        // the system answers by itself (a Kerberos ticket, server trust), or nothing is sent
  Refuse,               // no credential: the load gets the server's (or the proxy's) own refusal page
  LeaveToCertificates,  // not a password: the certificate decisions answer it
};

// The sheet is shown at most this many times for one challenge during one load; after as many refused
// answers the load gets the refusal page, so a wrong password is never asked for in a loop.
inline constexpr int kMaxPasswordAttempts = 3;

CredentialAction decide_credentials(const Challenge& challenge, const CredentialScope& scope);

// The scheme of the proxy at `host`:`port` when it is one of `configured`, the proxy addresses the
// system's settings give for a request (as "scheme://host:port", "direct://" for none); nothing when it
// is none of them. Hosts compare byte for byte; a proxy address without a port has its scheme's default.
// The scheme is how the sheet names the proxy: the engine reports the scheme of the address being loaded.
std::optional<std::string> configured_proxy_scheme(std::string_view host, std::uint16_t port,
                                                   std::span<const std::string> configured);

}  // namespace vantrel
