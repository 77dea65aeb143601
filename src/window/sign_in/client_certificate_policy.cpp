#include "window/sign_in/client_certificate_policy.hpp"

#include <algorithm>
#include <tuple>

#include "url/url.hpp"
#include "window/sign_in/credential_policy.hpp"

namespace vantrel {
namespace {

bool allows_client_auth(const std::optional<std::vector<std::string>>& usages) {
  if (!usages)
    return true;
  return std::any_of(usages->begin(), usages->end(), [](const std::string& usage) {
    return usage == kClientAuthUsage || usage == kAnyExtendedUsage;
  });
}

bool line_safe(std::string_view text) {
  return !text.empty() && text.find_first_of("\t\r\n") == std::string_view::npos;
}

}  // namespace

bool certificate_fits_client_auth(const CertificateCandidate& candidate,
                                  std::chrono::system_clock::time_point now) {
  return candidate.has_private_key && candidate.not_before <= now && now <= candidate.not_after &&
         allows_client_auth(candidate.extended_key_usages) && candidate.digital_signature.value_or(true);
}

bool certificate_may_go_to(const CertificateChallenge& challenge, std::string_view allowed_domain,
                           std::span<const std::string> sign_in_hosts) {
  if (challenge.scheme != "https" || challenge.host.empty())
    return false;
  // The host as the engine reports it goes through the same parser as any address, so only the parser's
  // own spelling of a host can match the domain.
  auto parsed = url::parse("https://" + challenge.host + "/");
  if (!parsed || !parsed->host() || *parsed->host() != challenge.host)
    return false;
  // The rule every credential follows; a certificate never goes over plain http, even to loopback.
  const CredentialScope scope{
      std::string(allowed_domain), {sign_in_hosts.begin(), sign_in_hosts.end()}, false};
  return may_receive_credentials("https", challenge.host, scope);
}

std::string certificate_choice_key(const CertificateChallenge& challenge) {
  return challenge.host + ":" + std::to_string(challenge.port);
}

CertificateDecision decide_client_certificate(const CertificateChallenge& challenge,
                                              std::span<const CertificateCandidate> candidates,
                                              const CertificateContext& context) {
  if (!certificate_may_go_to(challenge, context.allowed_domain, context.sign_in_hosts))
    return {CertificateAnswer::NotAllowed, {}, {}};
  std::vector<std::size_t> fitting;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const auto& candidate = candidates[i];
    if (!certificate_fits_client_auth(candidate, context.now))
      continue;
    if (candidate.needs_pin) {
      if (context.pins && !context.pins->usable(candidate.token))
        continue;
      bool unlocked = context.pins && context.pins->unlocked(candidate.token);
      // A token whose next wrong PIN locks it is never put at risk; one that nobody can be asked the PIN
      // for would be tried with an empty PIN over and over.
      if (!unlocked && (candidate.pin_final_try_or_locked || !challenge.pin_can_be_asked))
        continue;
    }
    fitting.push_back(i);
  }
  if (fitting.empty())
    return {CertificateAnswer::NoneFits, {}, {}};
  if (context.remembered) {
    for (std::size_t i : fitting) {
      if (candidates[i].id == *context.remembered)
        return {CertificateAnswer::Use, candidates[i].id, {}};
    }
  }
  if (fitting.size() == 1)
    return {CertificateAnswer::Use, candidates[fitting.front()].id, {}};
  // The same certificates are listed in the same order every time, whatever order the stores report.
  std::sort(fitting.begin(), fitting.end(), [&](std::size_t a, std::size_t b) {
    const auto& x = candidates[a];
    const auto& y = candidates[b];
    return std::tie(x.subject, x.issuer, x.id) < std::tie(y.subject, y.issuer, y.id);
  });
  return {CertificateAnswer::Choose, {}, std::move(fitting)};
}

CertificateChoices CertificateChoices::parse(std::string_view text) {
  CertificateChoices choices;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    auto tab = line.find('\t');
    if (tab == std::string_view::npos)
      continue;
    choices.remember(line.substr(0, tab), line.substr(tab + 1));
  }
  return choices;
}

std::string CertificateChoices::text() const {
  std::string out;
  for (const auto& [key, id] : entries_) {
    out += key;
    out += '\t';
    out += id;
    out += '\n';
  }
  return out;
}

std::optional<std::string> CertificateChoices::find(std::string_view key) const {
  for (const auto& [entry_key, id] : entries_) {
    if (entry_key == key)
      return id;
  }
  return std::nullopt;
}

bool CertificateChoices::remember(std::string_view key, std::string_view id) {
  if (!line_safe(key) || !line_safe(id))
    return false;
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::string(id);
      return true;
    }
  }
  entries_.emplace_back(std::string(key), std::string(id));
  return true;
}

}  // namespace vantrel
