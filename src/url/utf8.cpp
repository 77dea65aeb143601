/*
 * Converts between UTF-8 bytes and code points, putting U+FFFD where a conversion has no valid
 * result instead of reporting failure. Decoding is a single pass over the bytes whose state is
 * held in local variables, so calls are independent of each other. Encoding sends each code point
 * through the same append routine that callers can use directly.
 */
#include "url/utf8.hpp"

#include <cstdint>

namespace vantrel::url {

std::u32string utf8_decode(std::string_view bytes) {
  // A transcription of the Encoding Standard's UTF-8 decoder: the bounds on the second byte reject
  // overlong forms and surrogates, and an unexpected byte ends the sequence without being consumed.
  std::u32string out;
  // No byte adds more than one code point, so this is an upper bound.
  out.reserve(bytes.size());
  char32_t cp = 0;
  int needed = 0;
  int seen = 0;
  std::uint8_t lower = 0x80;
  std::uint8_t upper = 0xBF;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (needed == 0) {
      ++i;
      if (byte <= 0x7F) {
        out.push_back(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
        cp = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // E0 must be followed by at least A0 to reach U+0800, and ED by at most 9F to stop at
        // U+D7FF. Below, F0 90 starts at U+10000 and F4 8F ends at U+10FFFF.
        if (byte == 0xE0)
          lower = 0xA0;
        if (byte == 0xED)
          upper = 0x9F;
        needed = 2;
        cp = byte & 0x0F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0)
          lower = 0x90;
        if (byte == 0xF4)
          upper = 0x8F;
        needed = 3;
        cp = byte & 0x07;
      } else {
        out.push_back(kReplacementCharacter);
      }
      continue;
    }
    // The index stays put here, so E2 82 41 gives U+FFFD and then "A". The next pass has needed ==
    // 0 and consumes the byte, so the loop still advances.
    if (byte < lower || byte > upper) {
      // Reprocess this byte as the start of something new.
      cp = 0;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out.push_back(kReplacementCharacter);
      continue;
    }
    ++i;
    // The narrowed range applies to the second byte only; later ones take the full 80 to BF.
    lower = 0x80;
    upper = 0xBF;
    // For E2 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (byte & 0x3F);
    if (++seen == needed) {
      out.push_back(cp);
      cp = 0;
      needed = seen = 0;
    }
  }
  // A sequence cut off by the end of input yields one U+FFFD, however many of its bytes arrived.
  if (needed != 0)
    out.push_back(kReplacementCharacter);
  return out;
}

void utf8_append(std::string& out, char32_t cp) {
  // This has to come before the length is chosen, as the replacement itself takes three bytes.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    cp = kReplacementCharacter;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string utf8_encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text)
    utf8_append(out, cp);
  return out;
}

}  // namespace vantrel::url
