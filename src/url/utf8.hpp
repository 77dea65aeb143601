// UTF-8 conversions with the Encoding Standard's error handling: malformed input never fails, each
// maximal ill-formed subsequence becomes one U+FFFD, the way a browser decodes a URL it is handed.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::url {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes UTF-8 (without stripping a byte order mark) into scalar values.
std::u32string utf8_decode(std::string_view bytes);

// Appends the UTF-8 form of a scalar value. Surrogates and out-of-range values become U+FFFD.
void utf8_append(std::string& out, char32_t cp);

std::string utf8_encode(std::u32string_view text);

}  // namespace vantrel::url
