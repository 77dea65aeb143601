/*
 * Decides whether a challenge is met with the system's own answer, a password sheet, the
 * certificate path or a refusal. Server passwords and Negotiate tickets depend on
 * may_receive_credentials, which looks at scheme and host; a proxy skips that check and depends on
 * the caller having filled in proxy_is_configured. No state is kept here, so the count of refused
 * answers must arrive with the challenge.
 */
#include "window/sign_in/credential_policy.hpp"

#include <charconv>

#include "url/url.hpp"
#include "window/navigation/navigation_policy.hpp"

namespace vantrel {
namespace {

bool is_ipv4_loopback(std::string_view host) {
  // The parser writes an IPv4 host as four decimal numbers; 127.0.0.0/8 is loopback.
  if (!host.starts_with("127."))
    return false;
  int parts = 0;
  // The bound is <= so that a trailing dot is seen: "127.0.0.1." gives four good parts, then start
  // equals the size and the empty fifth part is rejected. With < the loop would end there with
  // parts at 4 and accept it.
  for (std::size_t start = 0; start <= host.size();) {
    std::size_t dot = host.find('.', start);
    std::string_view part =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    unsigned value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The prefix alone proves nothing: "127.example.com" is turned down here because from_chars
    // finds no digits in "example". Comparing end also rejects a part such as "1a", where reading
    // stops early.
    if (part.empty() || error != std::errc() || end != part.data() + part.size() || value > 255)
      return false;
    ++parts;
    if (dot == std::string_view::npos)
      break;
    start = dot + 1;
  }
  return parts == 4;
}

bool is_password_kind(ChallengeKind kind) {
  return kind == ChallengeKind::Basic || kind == ChallengeKind::Digest || kind == ChallengeKind::Ntlm;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http")
    return 80;
  if (scheme == "https")
    return 443;
  return std::nullopt;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  return host == "localhost" || host == "[::1]" || is_ipv4_loopback(host);
}

bool may_receive_credentials(std::string_view scheme, std::string_view host, const CredentialScope& scope) {
  if (scheme == "https") {
    if (host_is_allowed(host, scope.domain))
      return true;
    for (const auto& entry : scope.sign_in_hosts) {
      if (host_matches_sign_in_entry(host, entry))
        return true;
    }
    return false;
  }
  // The https branch has already returned, so a loopback host gets no exemption over https.
  return scheme == "http" && scope.loopback_http && is_loopback_host(host);
}

CredentialAction decide_credentials(const Challenge& challenge, const CredentialScope& scope) {
  switch (challenge.kind) {
    case ChallengeKind::ClientCertificate:
    case ChallengeKind::CertificatePin:
      return CredentialAction::LeaveToCertificates;
    case ChallengeKind::ServerTrust:
      return CredentialAction::SystemDefault;
    case ChallengeKind::Negotiate:
      // Kerberos is answered by the network stack with the user's ticket, never with a typed password. A
      // proxy gets the ticket the same way; a server outside the organisation gets nothing.
      if (challenge.for_proxy)
        return challenge.proxy_is_configured ? CredentialAction::SystemDefault : CredentialAction::Refuse;
      return may_receive_credentials(challenge.scheme, challenge.host, scope)
                 ? CredentialAction::SystemDefault
                 : CredentialAction::Refuse;
    case ChallengeKind::Unknown:
      return CredentialAction::Refuse;
    case ChallengeKind::Basic:
    case ChallengeKind::Digest:
    case ChallengeKind::Ntlm:
      break;
  }
  // Tested before the proxy branch, so the limit holds for servers and proxies alike: counts 0, 1
  // and 2 may still ask, 3 refuses.
  if (!is_password_kind(challenge.kind) || challenge.failed_attempts >= kMaxPasswordAttempts)
    return CredentialAction::Refuse;
  if (challenge.for_proxy)
    return challenge.proxy_is_configured ? CredentialAction::AskProxyPassword : CredentialAction::Refuse;
  return may_receive_credentials(challenge.scheme, challenge.host, scope) ? CredentialAction::AskPassword
                                                                          : CredentialAction::Refuse;
}

std::optional<std::string> configured_proxy_scheme(std::string_view host, std::uint16_t port,
                                                   std::span<const std::string> configured) {
  if (host.empty())
    return std::nullopt;
  for (const auto& text : configured) {
    auto proxy = url::parse(text);
    if (!proxy || !proxy->host() || *proxy->host() != host)
      continue;
    auto proxy_port = proxy->port() ? proxy->port() : default_port(proxy->scheme());
    if (proxy_port == port)
      return proxy->scheme();
  }
  return std::nullopt;
}

}  // namespace vantrel
