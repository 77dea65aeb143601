// Which client certificate the window presents when a server asks for one during the TLS handshake.
//
// A certificate is an identity: it goes only to the organisation, over https, to a host that the navigation
// rule loads in the window (the domain, or a sign-in host). It must be usable for the purpose: its private
// key is there, it is valid now, and it is allowed for client authentication. Of those, the one the user
// chose earlier for that server is used; otherwise the only one; otherwise the user chooses. The first of
// several is never taken silently, since that would hand the wrong identity to the server without a word.
//
// A certificate on a token that asks for a PIN (a smart card, a software token) is offered only where the
// PIN can be asked of the user, or where the user already unlocked that token in this session. The engine
// asks the PIN only for the loads of the window's page; for any other request it keeps logging in with an
// empty PIN, and a card locks after a few wrong PINs.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "window/sign_in/pin_attempts.hpp"

namespace vantrel {

inline constexpr std::string_view kClientAuthUsage = "1.3.6.1.5.5.7.3.2";
inline constexpr std::string_view kAnyExtendedUsage = "2.5.29.37.0";

// One certificate the system holds, as the backend reads it from its store.
struct CertificateCandidate {
  // How the backend finds it again (a PKCS#11 URI, a keychain reference); also the remembered choice.
  std::string id;
  // The subject's and issuer's names, for the chooser.
  std::string subject;
  std::string issuer;
  std::chrono::system_clock::time_point not_before;
  std::chrono::system_clock::time_point not_after;
  // The private key is known to be there. A token that needs its PIN hides its keys until the PIN is
  // given; the backend then reports the key as there when the certificate is on that token.
  bool has_private_key = false;
  // The extended key usages, when the certificate names any; nothing: not restricted.
  std::optional<std::vector<std::string>> extended_key_usages;
  // The key usage's digitalSignature bit, when the certificate has that extension; nothing: not restricted.
  std::optional<bool> digital_signature;
  // The token that holds the key (what tells it apart from other tokens, and its label for people), and
  // whether it asks a PIN before the key can be used.
  std::string token;
  std::string token_label;
  bool needs_pin = false;
  // The token says that one more wrong PIN locks it, or that it is locked already.
  bool pin_final_try_or_locked = false;
};

// Has its private key, is valid at `now`, and is allowed for client authentication (no extended key usage,
// or one that names client authentication or any usage; no key usage, or one that allows signatures).
bool certificate_fits_client_auth(const CertificateCandidate& candidate,
                                  std::chrono::system_clock::time_point now);

// The server that asks, as the engine reports it.
struct CertificateChallenge {
  std::string scheme;
  std::string host;
  std::uint16_t port = 443;
  // The engine brings a PIN request for this load to the window (the window's page is loading from this
  // server); false for any other request (an image, a fetch, a frame).
  bool pin_can_be_asked = false;
};

// Whether a certificate may go to this server at all: "https" and a host that the navigation rule loads
// in the window (the domain or under it, or a sign-in host).
bool certificate_may_go_to(const CertificateChallenge& challenge, std::string_view allowed_domain,
                           std::span<const std::string> sign_in_hosts);

// The key under which a choice is remembered: "host:port".
std::string certificate_choice_key(const CertificateChallenge& challenge);

enum class CertificateAnswer {
  NotAllowed,  // the server is outside the organisation: no certificate, and nobody is asked
  NoneFits,    // no certificate of this computer may be used here: none is sent
  Use,         // `id`
  Choose,      // the user chooses among `choices`
};

struct CertificateDecision {
  CertificateAnswer answer = CertificateAnswer::NoneFits;
  std::string id;
  // Indexes into the candidates, by subject, issuer and id.
  std::vector<std::size_t> choices;
};

struct CertificateContext {
  std::string_view allowed_domain;
  std::span<const std::string> sign_in_hosts;
  std::chrono::system_clock::time_point now;
  // What the user chose for this server before, if anything.
  std::optional<std::string> remembered;
  // The PINs tried so far: which tokens the user unlocked, and which may not be tried again.
  const PinAttempts* pins = nullptr;
};

CertificateDecision decide_client_certificate(const CertificateChallenge& challenge,
                                              std::span<const CertificateCandidate> candidates,
                                              const CertificateContext& context);

// The user's choices, one per server, kept as text beside the website data: one "host:port<TAB>id" per
// line. Lines that do not read are skipped, so a damaged file costs a question, never a wrong identity.
class CertificateChoices {
 public:
  static CertificateChoices parse(std::string_view text);
  std::string text() const;

  std::optional<std::string> find(std::string_view key) const;
  // False when the key or id cannot be written as one line (a tab or line break in it): nothing changes.
  bool remember(std::string_view key, std::string_view id);

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace vantrel
