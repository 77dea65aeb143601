/*
 * Sorts an address by host first and scheme second, then reduces the decision to a yes or no for
 * the window, calling the opener on the way for outside web addresses.
 */
#include "window/navigation_policy.hpp"

namespace vantrel {

bool host_is_allowed(std::string_view host, std::string_view domain) {
  if (host == domain)
    return true;
  // The size test keeps the index from wrapping. For "example.com", "app.example.com" has its dot
  // at 15 - 11 - 1 = 3 and passes; "badexample.com" has "d" at 2 and fails.
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

NavigationDecision classify_navigation(const url::Url& url, std::string_view domain) {
  if (auto host = url.host(); host && host_is_allowed(*host, domain))
    return NavigationDecision::Allow;
  if (url.scheme() == "http" || url.scheme() == "https")
    return NavigationDecision::OpenExternal;
  return NavigationDecision::Refuse;
}

bool NavigationPolicy::allow_navigation(const url::Url& url) const {
  switch (classify_navigation(url, allowed_domain_)) {
    case NavigationDecision::Allow:
      return true;
    case NavigationDecision::OpenExternal:
      // Waited for; success and failure alike are discarded.
      if (opener_)
        opener_(url.href());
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
