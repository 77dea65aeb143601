// ClientCertificates: what the window remembers between the certificate requests of its servers: the
// user's choice per server, and the PINs tried per token. The backend reads the system's certificates and
// asks the user; everything it decides comes from here.
#pragma once

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "window/sign_in/client_certificate_policy.hpp"
#include "window/sign_in/pin_attempts.hpp"

namespace vantrel {

class ClientCertificates {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  ClientCertificates(std::string allowed_domain, std::vector<std::string> sign_in_hosts,
                     Clock now = std::chrono::system_clock::now)
      : allowed_domain_(std::move(allowed_domain)),
        sign_in_hosts_(std::move(sign_in_hosts)),
        now_(std::move(now)) {}

  // The choices kept beside the website data (CertificateChoices' text), read once at start.
  void load_choices(std::string_view text) { choices_ = CertificateChoices::parse(text); }

  // Whether the server may get a certificate at all; the backend asks this before it reads its stores.
  bool may_go_to(const CertificateChallenge& challenge) const {
    return certificate_may_go_to(challenge, allowed_domain_, sign_in_hosts_);
  }

  // `remembered`: the system's own record of the user's choice for this server, where it keeps one (the
  // macOS keychain's identity preference); otherwise the choices kept beside the website data are asked.
  CertificateDecision decide(const CertificateChallenge& challenge,
                             std::span<const CertificateCandidate> candidates,
                             std::optional<std::string> remembered = std::nullopt) const;

  // The user chose `id` for this server: it is used there from now on. Returns the choices' new text to
  // keep, or nothing when the choice cannot be kept (it is then used this once).
  std::optional<std::string> chose(const CertificateChallenge& challenge, std::string_view id);

  PinAttempts& pins() { return pins_; }

 private:
  std::string allowed_domain_;
  std::vector<std::string> sign_in_hosts_;
  Clock now_;
  CertificateChoices choices_;
  PinAttempts pins_;
};

}  // namespace vantrel
