/*
 * Turns the host part of a URL into its canonical text, or into nothing when it is malformed.
 * parse_host picks the branch: a leading '[' means IPv6, the opaque flag means percent-encoding
 * only, and anything else is percent-decoded and converted to an ASCII domain first. Only that
 * converted domain is tested for being IPv4, so an address typed with escapes or mapped characters
 * is still recognised. The parsers return numbers and the serialisers write them back, which gives
 * different spellings of one address the same text. No state is kept between calls.
 */
#include "url/host.hpp"

#include <vector>

#include "url/idna.hpp"
#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace vantrel::url {
namespace {

// Guards opaque hosts only; domains are filtered by the list in domain_to_ascii_cp. '%' is absent
// here, so escapes already present in an opaque host do not make it fail.
bool is_forbidden_host_code_point(char32_t c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// The IPv4 number parser. Numbers are saturated rather than allowed to wrap: anything above 2^32
// fails later in the same way the exact value would.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // An empty part is an error, which is how "1..2" fails. A bare "0x" is different: its prefix is
  // removed first and what remains counts as zero.
  if (input.empty())
    return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  if (input.empty())
    return 0;
  std::uint64_t value = 0;
  // The cap lies above every limit parse_ipv4 checks, and 2^40 * 16 + 15 still fits in 64 bits, so
  // the multiplication cannot wrap however long the input is.
  constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;
  for (char ch : input) {
    const auto c = static_cast<unsigned char>(ch);
    unsigned digit = 0;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = static_cast<unsigned>(hex_value(c));
    } else if (c >= '0' && c < '0' + radix && c <= '9') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    if (value > kSaturated)
      value = kSaturated;
  }
  return value;
}

// Returns at least one part, even for empty input, so callers may use back() without a check.
// Adjacent dots give empty parts. The views point into the input and must not outlive it.
std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// Empty input succeeds with an empty string, unlike an empty domain, which parse_host rejects.
std::optional<std::string> parse_opaque_host(std::u32string_view input) {
  std::string out;
  out.reserve(input.size());
  for (char32_t c : input) {
    if (is_forbidden_host_code_point(c))
      return std::nullopt;
    percent_encode_append(out, c, EncodeSet::kC0Control);
  }
  return out;
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.')
    domain.remove_suffix(1);
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty())
    return false;
  bool all_digits = true;
  for (char c : last)
    all_digits = all_digits && is_ascii_digit(static_cast<unsigned char>(c));
  if (all_digits)
    return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dots(input);
  // One trailing dot is allowed. The size check keeps an empty input as a single empty part, which
  // then fails as a number.
  if (parts.back().empty() && parts.size() > 1)
    parts.pop_back();
  if (parts.size() > 4)
    return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n)
      return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255)
      return std::nullopt;
  // The last number fills all the bytes the earlier ones leave. For "192.168.257" there are three
  // numbers, so the limit is 2^16; 257 passes and becomes the low two bytes, giving 192.168.1.1.
  // With four numbers the limit is 256, with one it is 2^32.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit)
    return std::nullopt;
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((address >> (8 * i)) & 0xFF);
    if (i > 0)
      out.push_back('.');
  }
  return out;
}

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::u32string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = input.size();
  // Reading past the end yields a value that is no digit, colon or dot, so the lookahead below
  // needs no bounds checks of its own.
  auto at = [&](std::size_t i) -> char32_t { return i < n ? input[i] : char32_t{0xFFFFFFFF}; };

  if (at(p) == ':') {
    if (at(p + 1) != ':')
      return std::nullopt;
    p += 2;
    // Records the index just after the piece that "::" stands for. That piece stays zero and
    // counts as used, so "::" always covers at least one piece.
    compress = ++piece_index;
  }
  while (p < n) {
    if (piece_index == 8)
      return std::nullopt;
    if (at(p) == ':') {
      if (compress)
        return std::nullopt;
      ++p;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && is_ascii_hex_digit(at(p))) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0)
        return std::nullopt;
      // The digits were read as hexadecimal before the dot showed up, so go back and read them
      // again as decimal. The dotted form fills two pieces, hence the start at index 6 or lower.
      p -= length;
      if (piece_index > 6)
        return std::nullopt;
      int numbers_seen = 0;
      while (p < n) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(p)))
          return std::nullopt;
        while (is_ascii_digit(at(p))) {
          const int number = static_cast<int>(at(p) - '0');
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255)
            return std::nullopt;
          ++p;
        }
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4)
          ++piece_index;
      }
      if (numbers_seen != 4)
        return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon must be followed by another piece or by the second colon of "::", so "1:"
      // fails.
      if (p >= n)
        return std::nullopt;
    } else if (p < n) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // Moves the pieces read after "::" to the end, last one first, leaving zeros in the gap. For
    // "1::2" the 2 sits at index 2 with compress 2 and piece_index 3, so one swap puts it at index
    // 7.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // Compress the first longest run of two or more zero pieces.
  std::size_t best_start = 8, best_len = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0)
      ++j;
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0)
      continue;
    ignore0 = false;
    if (i == best_start) {
      // A piece before the run has already written its own colon, so one more completes the "::";
      // at the start both are needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const unsigned v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (v >> shift) & 0xF;
      // Leading zeros are dropped, but the last digit is always written, so a zero piece outside
      // the compressed run appears as "0".
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7)
      out.push_back(':');
  }
  return out;
}

std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2)
      return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address)
      return std::nullopt;
    std::string out = "[";
    out += serialize_ipv6(*address);
    out.push_back(']');
    return out;
  }
  if (is_opaque)
    return parse_opaque_host(input);

  const std::u32string domain = utf8_decode(percent_decode(utf8_encode(input)));
  auto ascii_domain = domain_to_ascii_cp(domain, false);
  if (!ascii_domain)
    return std::nullopt;
  if (ends_in_a_number(*ascii_domain)) {
    auto ipv4 = parse_ipv4(*ascii_domain);
    if (!ipv4)
      return std::nullopt;
    return serialize_ipv4(*ipv4);
  }
  return ascii_domain;
}

}  // namespace vantrel::url
