/*
 * Converts labels between Unicode and Punycode, where the ASCII characters come first and the
 * others follow as variable-length numbers. Each number says how far to advance through all pairs
 * of code point and insert position, taken in ascending order. Both directions keep the same n,
 * delta and bias state and must update it in step, through adapt and threshold, or the digits lose
 * their meaning. All arithmetic is 32-bit and gives up on overflow.
 */
#include "url/punycode.hpp"

#include <cstdint>
#include <limits>

namespace vantrel::url {
namespace {

constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700, kInitialBias = 72,
                        kInitialN = 128;
constexpr std::uint32_t kMaxInt = std::numeric_limits<std::uint32_t>::max();

// Picks the bias for the next number from the size of the last one, so that numbers of similar
// size take few digits. The first delta is damped much harder, as it tends to be far larger than
// the rest.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t num_points, bool first_time) {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / num_points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

char encode_digit(std::uint32_t d) {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::optional<std::uint32_t> decode_digit(char c) {
  if (c >= '0' && c <= '9')
    return static_cast<std::uint32_t>(c - '0' + 26);
  if (c >= 'a' && c <= 'z')
    return static_cast<std::uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z')
    return static_cast<std::uint32_t>(c - 'A');
  return std::nullopt;
}

// A digit below this value ends its number. With the initial bias of 72, the positions k = 36, 72
// and 108 give 1, 1 and 26.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias)
    return kTMin;
  if (k >= bias + kTMax)
    return kTMax;
  return k - bias;
}

}  // namespace

std::optional<std::string> punycode_encode(std::u32string_view input) {
  if (input.size() > kMaxPunycodeLabel)
    return std::nullopt;
  std::string out;
  for (char32_t c : input)
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
  const auto basic = static_cast<std::uint32_t>(out.size());
  std::uint32_t handled = basic;
  if (basic > 0)
    out.push_back('-');
  std::uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  while (handled < input.size()) {
    // Finds the smallest code point not yet handled; the loop condition guarantees that there is
    // one.
    std::uint32_t m = kMaxInt;
    for (char32_t c : input)
      if (c >= n && c < m)
        m = c;
    // Checked by division beforehand, since the product itself could wrap.
    if ((m - n) > (kMaxInt - delta) / (handled + 1))
      return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : input) {
      if (c < n && ++delta == 0)
        return std::nullopt;
      if (c != n)
        continue;
      std::uint32_t q = delta;
      // For U+00FC alone delta is 252 - 128 = 124, which is written as the digits 19, 3 and 0, or
      // "tda".
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = threshold(k, bias);
        if (q < t)
          break;
        out.push_back(encode_digit(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      out.push_back(encode_digit(q));
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

std::optional<std::u32string> punycode_decode(std::string_view input) {
  if (input.size() > kMaxPunycodeLabel)
    return std::nullopt;
  std::u32string out;
  // A hyphen is not a valid digit, so the last one has to be the delimiter, and earlier ones
  // belong to the literal part.
  const std::size_t delimiter = input.rfind('-');
  std::size_t pos = 0;
  if (delimiter != std::string_view::npos) {
    for (std::size_t i = 0; i < delimiter; ++i) {
      const auto c = static_cast<unsigned char>(input[i]);
      if (c >= 0x80)
        return std::nullopt;
      out.push_back(c);
    }
    pos = delimiter + 1;
  }
  std::uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  while (pos < input.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      // The input ended in the middle of a number.
      if (pos >= input.size())
        return std::nullopt;
      const auto digit = decode_digit(input[pos++]);
      if (!digit)
        return std::nullopt;
      if (*digit > (kMaxInt - i) / w)
        return std::nullopt;
      i += *digit * w;
      const std::uint32_t t = threshold(k, bias);
      if (*digit < t)
        break;
      if (w > kMaxInt / (kBase - t))
        return std::nullopt;
      w *= kBase - t;
    }
    const auto length = static_cast<std::uint32_t>(out.size() + 1);
    bias = adapt(i - old_i, length, old_i == 0);
    if (i / length > kMaxInt - n)
      return std::nullopt;
    // `i` counts across all insert positions: whole rounds raise n and the remainder is the
    // position. For "tda", i = 19 + 3 * 35 = 124 and length = 1, giving U+00FC at 0.
    n += i / length;
    i %= length;
    if (n < 0x80 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF))
      return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    // Steps past the inserted character, so a repeat of the same code point lands after it.
    ++i;
  }
  return out;
}

}  // namespace vantrel::url
