// Punycode (RFC 3492), the ASCII-compatible encoding inside "xn--" labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::url {

// Labels longer than this (in code points) are refused by both directions. Punycode costs time
// quadratic in the label length, and DNS labels are at most 63 octets, so a label this long can only
// be an attempt to make the parser slow.
inline constexpr std::size_t kMaxPunycodeLabel = 4096;

// Encodes a label (without the "xn--" prefix). Nothing on overflow or an over-long label.
std::optional<std::string> punycode_encode(std::u32string_view label);

// Decodes the part after "xn--". Nothing when the input is not valid Punycode.
std::optional<std::u32string> punycode_decode(std::string_view encoded);

}  // namespace vantrel::url
