// Host parsing and serialisation: domains (through IDNA), IPv4, IPv6 and opaque hosts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::url {

// Parses a host as the URL Standard's host parser does and returns it serialised: a lower-case ASCII
// domain, dotted-decimal IPv4, bracketed compressed IPv6, or a percent-encoded opaque host (when
// `is_opaque`, i.e. for URLs with a non-special scheme). Nothing on failure.
std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque);

// Parses the inside of "[...]".
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::u32string_view input);
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

// Parses an ASCII domain that ends in a number as an IPv4 address.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

// True when the last label of `domain` (ignoring one trailing dot) is a number in IPv4 terms.
bool ends_in_a_number(std::string_view domain);

}  // namespace vantrel::url
