// libFuzzer target: any byte string, parsed with and without a base URL, must either fail cleanly or
// give a URL whose serialisation parses back to exactly itself. The domain-to-ASCII entry point gets
// the same bytes, and its strict result must be stable under a second run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "url/url.hpp"

namespace {

void check(bool ok, const char* what, std::string_view input) {
  if (ok)
    return;
  std::fprintf(stderr, "invariant broken: %s\ninput (%zu bytes): %.*s\n", what, input.size(),
               static_cast<int>(input.size()), input.data());
  std::abort();
}

const vantrel::url::Url* base_url(int which) {
  static const auto special = vantrel::url::parse("https://user:pass@example.org:8080/a/b/c?q=1#frag");
  static const auto file = vantrel::url::parse("file:///C:/dir/file.txt");
  static const auto opaque = vantrel::url::parse("sc:opaque?query");
  static const auto non_special = vantrel::url::parse("sc://host/p/q");
  switch (which) {
    case 0:
      return nullptr;
    case 1:
      return &*special;
    case 2:
      return &*file;
    case 3:
      return &*opaque;
    default:
      return &*non_special;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (int which = 0; which < 5; ++which) {
    const auto url = vantrel::url::parse(input, base_url(which));
    if (!url)
      continue;
    const auto again = vantrel::url::parse(url->href());
    check(again.has_value(), "href does not parse again", input);
    check(again->href() == url->href(), "href changes when parsed again", input);
    check(again->scheme() == url->scheme() && again->username() == url->username() &&
              again->password() == url->password() && again->host() == url->host() &&
              again->port() == url->port() && again->has_opaque_path() == url->has_opaque_path() &&
              again->pathname() == url->pathname() && again->query() == url->query() &&
              again->fragment() == url->fragment(),
          "a component changes when parsed again", input);
    (void)url->origin();
  }
  for (bool strict : {false, true}) {
    const auto ascii = vantrel::url::domain_to_ascii(input, strict);
    if (!ascii)
      continue;
    for (char c : *ascii)
      check(static_cast<unsigned char>(c) < 0x80, "domain is not ASCII", input);
    const auto twice = vantrel::url::domain_to_ascii(*ascii, strict);
    check(twice == ascii, "domain to ASCII is not idempotent", input);
  }
  return 0;
}
