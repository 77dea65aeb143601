// UTS #46 (Unicode IDNA Compatibility Processing) ToASCII, as the URL Standard's domain parser uses it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::url {

struct IdnaOptions {
  bool check_hyphens = false;
  bool check_bidi = true;
  bool check_joiners = true;
  bool use_std3_ascii_rules = false;
  bool verify_dns_length = false;
  // Transitional processing is never wanted by the URL Standard, so there is no switch for it, and
  // invalid Punycode is always an error.
};

// UTS #46 ToASCII. Nothing when any error was recorded.
std::optional<std::string> uts46_to_ascii(std::u32string_view domain, const IdnaOptions& options);

// The URL Standard's domain parser ("domain to ASCII"): the flags above, with CheckHyphens,
// UseSTD3ASCIIRules and VerifyDnsLength switched on by `be_strict`. Without `be_strict`, an all-ASCII
// domain is only lower-cased. Fails on an empty result or a forbidden domain code point.
std::optional<std::string> domain_to_ascii_cp(std::u32string_view domain, bool be_strict);

}  // namespace vantrel::url
