#include "window/navigation/navigation_policy.hpp"

namespace vantrel {

bool host_is_allowed(std::string_view host, std::string_view domain) {
  // With an empty domain the suffix rule below would admit every host that ends with a dot.
  if (domain.empty())
    return false;
  if (host == domain)
    return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

bool is_valid_allowed_domain(std::string_view domain) {
  if (domain.empty())
    return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = domain.find('.', start);
    std::string_view label =
        domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.front() == '-' || label.back() == '-')
      return false;
    for (char c : label) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
      if (!ok)
        return false;
    }
    if (dot == std::string_view::npos)
      return true;
    start = dot + 1;
  }
}

bool is_valid_sign_in_host(std::string_view entry) {
  if (entry.starts_with('.'))
    entry.remove_prefix(1);
  return is_valid_allowed_domain(entry);
}

bool host_matches_sign_in_entry(std::string_view host, std::string_view entry) {
  // A leading dot widens the entry to the host under it, by the same suffix rule as the domain.
  if (entry.starts_with('.'))
    return host_is_allowed(host, entry.substr(1));
  return !entry.empty() && host == entry;
}

bool sign_in_entry_is_too_wide(std::string_view entry) {
  return entry.starts_with('.') && entry.find('.', 1) == std::string_view::npos;
}

bool sign_in_entry_is_redundant(std::string_view entry, std::string_view domain) {
  if (entry.starts_with('.'))
    entry.remove_prefix(1);
  return host_is_allowed(entry, domain);
}

NavigationDecision classify_navigation(const url::Url& url, std::string_view domain,
                                       std::span<const std::string> sign_in_hosts) {
  auto host = url.host();
  if (host && host_is_allowed(*host, domain))
    return NavigationDecision::Allow;
  // Only https: a sign-in page over plain http could be read or altered on the way, and the provider's
  // own pages never need it, so such an address is an outside one like any other.
  if (host && url.scheme() == "https") {
    for (const auto& entry : sign_in_hosts) {
      if (host_matches_sign_in_entry(*host, entry))
        return NavigationDecision::AllowSignIn;
    }
  }
  if (url.scheme() == "http" || url.scheme() == "https")
    return NavigationDecision::OpenExternal;
  return NavigationDecision::Refuse;
}

bool NavigationPolicy::allow_navigation(const url::Url& url) const {
  switch (classify_navigation(url, allowed_domain_, sign_in_hosts_)) {
    case NavigationDecision::Allow:
    case NavigationDecision::AllowSignIn:
      return true;
    case NavigationDecision::OpenExternal:
      // A copy of the serialisation goes to the opener. A failure to open changes nothing here: the
      // navigation is cancelled either way.
      if (opener_)
        (void)opener_(std::string(url.href()));
      return false;
    case NavigationDecision::Refuse:
      break;
  }
  return false;
}

bool NavigationPolicy::allow_navigation_text(std::string_view url_text) const {
  auto url = url::parse(url_text);
  return url && allow_navigation(*url);
}

}  // namespace vantrel
