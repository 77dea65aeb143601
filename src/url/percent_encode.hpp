// Percent-encoding and -decoding with the URL Standard's percent-encode sets.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::url {

// Each set includes the ones before it, except that kFragment and kQuery are siblings.
enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo, kComponent };

bool in_encode_set(char32_t cp, EncodeSet set);

// Appends `cp` to `out`, as its UTF-8 bytes each written "%XX" when `cp` is in `set`.
void percent_encode_append(std::string& out, char32_t cp, EncodeSet set);

// Replaces every "%XX" with the byte it stands for; anything else is copied as it is.
std::string percent_decode(std::string_view input);

inline bool is_ascii_hex_digit(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool is_ascii_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
inline bool is_ascii_alpha(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool is_ascii_alphanumeric(char32_t c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}
inline char32_t ascii_lower(char32_t c) {
  return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
}
inline int hex_value(char32_t c) {
  if (c >= '0' && c <= '9')
    return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f')
    return static_cast<int>(c - 'a' + 10);
  return static_cast<int>(c - 'A' + 10);
}

}  // namespace vantrel::url
