/*
 * Turns version text into numbers and identifier strings, and back again. The parser peels the
 * text from its end: the build part first, then the pre-release, and the three numbers from what
 * is left. A part that breaks the rules makes the whole parse return nullopt.
 */
#include "app/semantic_version.hpp"

#include <charconv>

namespace vantrel {
namespace {

std::optional<std::uint64_t> parse_number(std::string_view s) {
  // A lone "0" passes, while "01" is refused.
  if (s.empty() || (s.size() > 1 && s[0] == '0'))
    return std::nullopt;
  std::uint64_t n = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // from_chars stops at the first non-digit, so "1x" leaves ptr short of the end; a value too big
  // for 64 bits sets ec.
  if (ec != std::errc() || ptr != s.data() + s.size())
    return std::nullopt;
  return n;
}

bool valid_identifiers(std::string_view s) {
  if (s.empty())
    return false;
  std::size_t start = 0;
  while (true) {
    auto dot = s.find('.', start);
    auto part = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Refuses "a..b" as well as a leading or trailing dot.
    if (part.empty())
      return false;
    for (char c : part) {
      bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok)
        return false;
    }
    if (dot == std::string_view::npos)
      return true;
    start = dot + 1;
  }
}

}  // namespace

std::string SemanticVersion::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty())
    out += "-" + pre_release;
  if (!build.empty())
    out += "+" + build;
  return out;
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion v;
  // The build part goes first because it may hold a '-' itself: in "1.2.3+a-b" the dash belongs to
  // the build.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    if (!valid_identifiers(text.substr(plus + 1)))
      return std::nullopt;
    v.build = std::string(text.substr(plus + 1));
    text = text.substr(0, plus);
  }
  // Only the first '-' splits, so "1.0.0-rc-1" gives the pre-release "rc-1".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    if (!valid_identifiers(text.substr(dash + 1)))
      return std::nullopt;
    v.pre_release = std::string(text.substr(dash + 1));
    text = text.substr(0, dash);
  }
  auto d1 = text.find('.');
  if (d1 == std::string_view::npos)
    return std::nullopt;
  auto d2 = text.find('.', d1 + 1);
  if (d2 == std::string_view::npos)
    return std::nullopt;
  auto major = parse_number(text.substr(0, d1));
  auto minor = parse_number(text.substr(d1 + 1, d2 - d1 - 1));
  auto patch = parse_number(text.substr(d2 + 1));
  if (!major || !minor || !patch)
    return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

}  // namespace vantrel
