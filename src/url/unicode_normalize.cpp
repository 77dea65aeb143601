// NFC = canonical decomposition, canonical ordering, canonical composition (UAX #15). Hangul syllables
// are handled arithmetically, everything else comes from the generated tables.
#include "url/unicode_normalize.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "url/unicode_tables.hpp"

namespace vantrel::url {
namespace {

constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount,
                   kSCount = kLCount * kNCount;

void decompose(char32_t cp, std::u32string& out) {
  if (cp >= kSBase && cp < kSBase + kSCount) {
    const char32_t s = cp - kSBase;
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    if (s % kTCount != 0)
      out.push_back(kTBase + s % kTCount);
    return;
  }
  // Canonical decompositions nest only a few levels deep (the first element may decompose again).
  if (const auto* d = tables::decomposition(cp)) {
    decompose(d->first, out);
    if (d->second != 0)
      decompose(d->second, out);
    return;
  }
  out.push_back(cp);
}

char32_t compose_pair(char32_t a, char32_t b) {
  if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount)
    return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
  if (a >= kSBase && a < kSBase + kSCount && (a - kSBase) % kTCount == 0 && b > kTBase &&
      b < kTBase + kTCount)
    return a + (b - kTBase);
  return tables::compose(a, b);
}

}  // namespace

std::u32string to_nfc(std::u32string_view text) {
  std::u32string d;
  d.reserve(text.size());
  for (char32_t cp : text) {
    if (cp < 0xC0) {
      d.push_back(cp);  // nothing below U+00C0 has a canonical decomposition
    } else {
      decompose(cp, d);
    }
  }

  // Canonical ordering: a stable sort of each run of non-starters by combining class. A stable sort
  // keeps long runs of marks from costing quadratic time.
  std::vector<std::uint8_t> ccc(d.size());
  for (std::size_t i = 0; i < d.size(); ++i)
    ccc[i] = tables::combining_class(d[i]);
  for (std::size_t i = 0; i < d.size();) {
    if (ccc[i] == 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < d.size() && ccc[j] != 0)
      ++j;
    if (j - i > 1) {
      std::vector<std::pair<std::uint8_t, char32_t>> run;
      run.reserve(j - i);
      for (std::size_t k = i; k < j; ++k)
        run.emplace_back(ccc[k], d[k]);
      std::stable_sort(run.begin(), run.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t k = i; k < j; ++k) {
        ccc[k] = run[k - i].first;
        d[k] = run[k - i].second;
      }
    }
    i = j;
  }

  // Canonical composition.
  std::u32string out;
  out.reserve(d.size());
  std::vector<std::uint8_t> out_ccc;
  out_ccc.reserve(d.size());
  std::size_t starter = SIZE_MAX;  // index in `out` of the last starter
  for (std::size_t i = 0; i < d.size(); ++i) {
    const char32_t cp = d[i];
    const std::uint8_t cc = ccc[i];
    if (starter != SIZE_MAX) {
      // `cp` is blocked from the starter if something between them has class 0 or >= cc.
      const bool adjacent = starter + 1 == out.size();
      const std::uint8_t last_cc = adjacent ? 0 : out_ccc.back();
      if (adjacent || (last_cc != 0 && last_cc < cc)) {
        if (const char32_t composite = compose_pair(out[starter], cp)) {
          out[starter] = composite;
          continue;
        }
      }
    }
    if (cc == 0)
      starter = out.size();
    out.push_back(cp);
    out_ccc.push_back(cc);
  }
  return out;
}

}  // namespace vantrel::url
