/*
 * Converts a Unicode domain to the ASCII form used in URLs and DNS, following UTS #46. The input
 * is mapped and normalised as a whole, then split on dots; "xn--" labels are decoded so that they
 * meet the same checks as labels typed in Unicode, and non-ASCII labels are encoded again at the
 * end. Bidi checks wait until all labels are known, because one right-to-left label changes the
 * rules for the others. domain_to_ascii_cp wraps this with a shortcut for plain ASCII input and a
 * final filter on the characters of the result.
 */
#include "url/idna.hpp"

#include <vector>

#include "url/punycode.hpp"
#include "url/unicode_normalize.hpp"
#include "url/unicode_tables.hpp"

namespace vantrel::url {
namespace {

using tables::BidiClass;

constexpr char32_t kZwnj = 0x200C;
constexpr char32_t kZwj = 0x200D;
// The canonical combining class Unicode gives to viramas, the signs that make a following joiner
// legitimate.
constexpr std::uint8_t kViramaClass = 9;

bool is_ascii(std::u32string_view s) {
  for (char32_t c : s)
    if (c >= 0x80)
      return false;
  return true;
}

bool starts_with_ace_prefix(std::u32string_view label) {
  return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' && label[3] == '-';
}

// Step 1 of UTS #46 processing. Disallowed code points make the whole operation fail, so give up early.
bool map_domain(std::u32string_view input, std::u32string& out) {
  out.reserve(input.size());
  for (char32_t cp : input) {
    if (cp < 0x80) {  // ASCII is valid except for the capitals, which map to lower case
      out.push_back(cp >= 'A' && cp <= 'Z' ? cp + 0x20 : cp);
      continue;
    }
    const tables::IdnaRun& run = tables::idna_lookup(cp);
    switch (run.status) {
      case tables::kValid:
        out.push_back(cp);
        break;
      case tables::kIgnored:
        break;
      case tables::kDisallowed:
        return false;
      case tables::kMapped: {
        // The upper bits are the offset into the pool and the low five bits the length, so a
        // replacement has at most 31 code points. A value of 101, for instance, means offset 3 and
        // length 5.
        const auto offset = static_cast<std::uint32_t>(run.data) >> 5;
        const auto length = static_cast<std::uint32_t>(run.data) & 31;
        out.append(tables::idna_mapping_pool + offset, length);
        break;
      }
      case tables::kDelta:
        // The stored difference may be negative, so the sum is made in signed 64-bit arithmetic
        // before it is narrowed.
        out.push_back(static_cast<char32_t>(static_cast<std::int64_t>(cp) + run.data));
        break;
      default:
        return false;
    }
  }
  return true;
}

// RFC 5892 Appendix A.1 and A.2.
bool contextj_ok(std::u32string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != kZwnj && label[i] != kZwj)
      continue;
    // Directly after a virama either joiner is accepted. Elsewhere ZWJ fails at once, while ZWNJ
    // may still pass if the letters around it would join.
    if (i > 0 && tables::combining_class(label[i - 1]) == kViramaClass)
      continue;
    if (label[i] == kZwj)
      return false;
    // (Joining_Type:{L,D})(Joining_Type:T)* ZWNJ (Joining_Type:T)*(Joining_Type:{R,D})
    bool left = false;
    // Walks outwards over transparent characters to the nearest one that decides. Reaching the
    // edge of the label without finding one leaves the flag false and rejects the label.
    for (std::size_t j = i; j-- > 0;) {
      const auto jt = tables::joining_type(label[j]);
      if (jt == tables::kJtT)
        continue;
      left = jt == tables::kJtL || jt == tables::kJtD;
      break;
    }
    if (!left)
      return false;
    bool right = false;
    for (std::size_t j = i + 1; j < label.size(); ++j) {
      const auto jt = tables::joining_type(label[j]);
      if (jt == tables::kJtT)
        continue;
      right = jt == tables::kJtR || jt == tables::kJtD;
      break;
    }
    if (!right)
      return false;
  }
  return true;
}

// RFC 5893 section 2, for a non-empty label of a Bidi domain name.
bool bidi_ok(std::u32string_view label) {
  // The first class is read without a check, so the caller has to skip empty labels.
  std::vector<BidiClass> classes;
  classes.reserve(label.size());
  for (char32_t c : label)
    classes.push_back(tables::bidi_class(c));
  const BidiClass first = classes.front();
  // Rule 3 and 6 look at the last character that is not a non-spacing mark.
  std::size_t last = classes.size();
  // Trailing marks belong to the character before them, so a label may end in marks as long as
  // that character has an allowed class.
  while (last > 0 && classes[last - 1] == tables::kNSM)
    --last;
  // The first character sets the label's direction, and with it which classes may appear and how
  // the label may end.
  if (first == tables::kR || first == tables::kAL) {
    bool has_en = false, has_an = false;
    for (BidiClass b : classes) {
      switch (b) {
        case tables::kR:
        case tables::kAL:
        case tables::kES:
        case tables::kCS:
        case tables::kET:
        case tables::kON:
        case tables::kBN:
        case tables::kNSM:
          break;
        case tables::kEN:
          has_en = true;
          break;
        case tables::kAN:
          has_an = true;
          break;
        default:
          return false;  // rule 2
      }
    }
    if (has_en && has_an)
      return false;  // rule 4
    if (last == 0)
      return false;
    const BidiClass end = classes[last - 1];
    return end == tables::kR || end == tables::kAL || end == tables::kEN || end == tables::kAN;  // rule 3
  }
  if (first != tables::kL)
    return false;  // rule 1
  for (BidiClass b : classes) {
    switch (b) {
      case tables::kL:
      case tables::kEN:
      case tables::kES:
      case tables::kCS:
      case tables::kET:
      case tables::kON:
      case tables::kBN:
      case tables::kNSM:
        break;
      default:
        return false;  // rule 5
    }
  }
  if (last == 0)
    return false;
  const BidiClass end = classes[last - 1];
  return end == tables::kL || end == tables::kEN;  // rule 6
}

// The UTS #46 validity criteria that look at a single label (all but the Bidi rule).
bool label_valid(std::u32string_view label, bool decoded, const IdnaOptions& options) {
  // Empty labels pass here; they are refused only by the DNS length check, when that is on.
  if (label.empty())
    return true;
  // Only decoded labels need this check, since the other labels come from text that was normalised
  // as a whole.
  if (decoded && to_nfc(label) != label)
    return false;
  if (options.check_hyphens) {
    if (label.size() >= 4 && label[2] == '-' && label[3] == '-')
      return false;
    if (label.front() == '-' || label.back() == '-')
      return false;
  } else if (starts_with_ace_prefix(label)) {
    // Decoding has already replaced the prefix of an encoded label, so finding it here means the
    // Punycode hid another "xn--" label. With check_hyphens on, the test for hyphens in the third
    // and fourth places covers this case.
    return false;
  }
  if (tables::is_mark(label.front()))
    return false;
  for (char32_t c : label) {
    // Splitting removed the ordinary dots, so one can appear only out of decoded Punycode, where
    // it would add a label boundary to the name.
    if (c == '.')
      return false;
    if (c < 0x80) {
      if (options.use_std3_ascii_rules && !((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
        return false;
      if (c >= 'A' && c <= 'Z')
        return false;  // mapped, so not valid
      continue;
    }
    if (tables::idna_lookup(c).status != tables::kValid)
      return false;
  }
  if (options.check_joiners && !contextj_ok(label))
    return false;
  return true;
}

}  // namespace

std::optional<std::string> uts46_to_ascii(std::u32string_view domain, const IdnaOptions& options) {
  std::u32string mapped;
  if (!map_domain(domain, mapped))
    return std::nullopt;
  // ASCII text is already in NFC, so it is moved instead of normalised. Splitting has to come
  // after this step, because mapping can produce dots, as it does for the ideographic full stop.
  const std::u32string normalized = is_ascii(mapped) ? std::move(mapped) : to_nfc(mapped);

  // Break into labels and convert "xn--" labels to Unicode.
  std::vector<std::u32string> labels;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = normalized.find(U'.', start);
    const std::size_t end = dot == std::u32string::npos ? normalized.size() : dot;
    std::u32string label = normalized.substr(start, end - start);
    bool decoded = false;
    if (starts_with_ace_prefix(label)) {
      if (!is_ascii(label))
        return std::nullopt;
      std::string ascii(label.begin() + 4, label.end());
      auto unicode = punycode_decode(ascii);
      // A label that decodes to nothing or to pure ASCII had no need for Punycode. Accepting it
      // would give one name two spellings.
      if (!unicode || unicode->empty() || is_ascii(*unicode))
        return std::nullopt;
      label = std::move(*unicode);
      decoded = true;
    }
    if (!label_valid(label, decoded, options))
      return std::nullopt;
    labels.push_back(std::move(label));
    if (dot == std::u32string::npos)
      break;
    start = dot + 1;
  }

  if (options.check_bidi) {
    // A single R, AL or AN character anywhere puts every non-empty label under the Bidi rule, the
    // purely Latin ones included.
    bool bidi_domain = false;
    for (const auto& label : labels) {
      for (char32_t c : label) {
        const BidiClass b = tables::bidi_class(c);
        if (b == tables::kR || b == tables::kAL || b == tables::kAN)
          bidi_domain = true;
      }
    }
    if (bidi_domain) {
      for (const auto& label : labels)
        if (!label.empty() && !bidi_ok(label))
          return std::nullopt;
    }
  }

  std::string out;
  out.reserve(normalized.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0)
      out.push_back('.');
    const auto& label = labels[i];
    if (is_ascii(label)) {
      for (char32_t c : label)
        out.push_back(static_cast<char>(c));
    } else {
      // Labels that arrived encoded are written from their decoded form too, so both spellings
      // come out alike: "bücher" becomes "xn--bcher-kva".
      auto encoded = punycode_encode(label);
      if (!encoded)
        return std::nullopt;
      out += "xn--";
      out += *encoded;
    }
  }

  // Lengths are measured on the encoded text, since that is what DNS carries.
  if (options.verify_dns_length) {
    std::string_view name = out;
    if (!name.empty() && name.back() == '.')
      name.remove_suffix(1);  // the root label does not count
    if (name.empty() || name.size() > 253)
      return std::nullopt;
    std::size_t label_start = 0;
    while (true) {
      const std::size_t dot = name.find('.', label_start);
      const std::size_t end = dot == std::string_view::npos ? name.size() : dot;
      // Each label needs 1 to 63 characters. "a..b" fails on its empty middle label, while "a."
      // passes because its final dot was removed above.
      if (end == label_start || end - label_start > 63)
        return std::nullopt;
      if (dot == std::string_view::npos)
        break;
      label_start = dot + 1;
    }
  }
  return out;
}

std::optional<std::string> domain_to_ascii_cp(std::u32string_view domain, bool be_strict) {
  std::optional<std::string> result;
  // The shortcut neither decodes nor validates labels, so in this mode only the final filter below
  // can reject a non-empty ASCII domain.
  if (!be_strict && is_ascii(domain)) {
    // Web compatibility: an ASCII domain is taken as it is (lower-cased), whatever ToASCII thinks of
    // it, e.g. "xn--" labels that are not valid Punycode.
    std::string lowered;
    lowered.reserve(domain.size());
    for (char32_t c : domain)
      lowered.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c));
    result = std::move(lowered);
  } else {
    // The three settings that follow the strict flag are set here; the others keep the defaults of
    // IdnaOptions.
    IdnaOptions options;
    options.check_hyphens = be_strict;
    options.use_std3_ascii_rules = be_strict;
    options.verify_dns_length = be_strict;
    result = uts46_to_ascii(domain, options);
  }
  // Non-empty input can still end up empty, for example when it consists only of ignored code
  // points such as soft hyphens.
  if (!result || result->empty())
    return std::nullopt;
  // Both paths need this filter: the shortcut checks no characters, and without the STD3 rule
  // label_valid lets ASCII punctuation through. parse_host relies on it, having percent-decoded
  // its input, so "a%2Fb" arrives here as "a/b" and is refused.
  for (char c : *result) {
    const auto u = static_cast<unsigned char>(c);
    // Forbidden domain code points: forbidden host code points, C0 controls, '%' and DEL.
    if (u <= 0x20 || u == 0x7F || c == '#' || c == '%' || c == '/' || c == ':' || c == '<' || c == '>' ||
        c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|')
      return std::nullopt;
  }
  return result;
}

}  // namespace vantrel::url
