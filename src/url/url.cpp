#include "url/url.hpp"

namespace vantrel::url {

// Placeholder until the full parser lands: accepts "scheme://host/..." only.
std::optional<Url> parse(std::string_view input, const Url* /*base*/) {
  auto colon = input.find("://");
  if (colon == std::string_view::npos || colon == 0)
    return std::nullopt;
  Url u;
  u.scheme_ = std::string(input.substr(0, colon));
  auto rest = input.substr(colon + 3);
  auto end = rest.find_first_of("/?#");
  u.host_ = std::string(rest.substr(0, end));
  u.href_ = std::string(input);
  return u;
}

}  // namespace vantrel::url
