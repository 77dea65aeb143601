/*
 * Joins the remembered choices and the PIN counts to the certificate decision, and hands a new
 * choice back as text for the caller to store.
 */
#include "window/sign_in/client_certificates.hpp"

namespace vantrel {

CertificateDecision ClientCertificates::decide(const CertificateChallenge& challenge,
                                               std::span<const CertificateCandidate> candidates,
                                               std::optional<std::string> remembered) const {
  // A record passed in by the caller wins; the stored choices are searched only without one.
  if (!remembered)
    remembered = choices_.find(certificate_choice_key(challenge));
  CertificateContext context{allowed_domain_, sign_in_hosts_, now_(), std::move(remembered), &pins_};
  return decide_client_certificate(challenge, candidates, context);
}

std::optional<std::string> ClientCertificates::chose(const CertificateChallenge& challenge,
                                                     std::string_view id) {
  // The host check comes first, so a server that may not get a certificate leaves no entry.
  if (!may_go_to(challenge) || !choices_.remember(certificate_choice_key(challenge), id))
    return std::nullopt;
  return choices_.text();
}

}  // namespace vantrel
