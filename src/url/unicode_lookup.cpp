// Lookups over the generated tables in unicode_tables.cpp.
#include <algorithm>

#include "url/unicode_tables.hpp"

namespace vantrel::url::tables {
namespace {

// The run containing `cp` in a table that covers the whole code space and starts at U+0000.
template <typename Run>
const Run& find_run(const Run* runs, std::size_t size, char32_t cp) {
  // The search finds the first run that starts after `cp`, so the one before it contains `cp`.
  // Because the first run starts at U+0000, `it - 1` cannot fall before the table.
  const Run* end = runs + size;
  const Run* it = std::upper_bound(runs, end, cp, [](char32_t c, const Run& r) { return c < r.first; });
  return *(it - 1);
}

// For tables with gaps: the candidate range must also reach as far as `cp`, and a code point in no
// range gets 0.
std::uint8_t find_range(const ValueRange* ranges, std::size_t size, char32_t cp) {
  const ValueRange* end = ranges + size;
  const ValueRange* it =
      std::upper_bound(ranges, end, cp, [](char32_t c, const ValueRange& r) { return c < r.first; });
  if (it == ranges)
    return 0;
  --it;
  return cp <= it->last ? static_cast<std::uint8_t>(it->value) : std::uint8_t{0};
}

}  // namespace

const IdnaRun& idna_lookup(char32_t cp) {
  return find_run(idna_runs, idna_runs_size, cp);
}

BidiClass bidi_class(char32_t cp) {
  return static_cast<BidiClass>(find_run(bidi_runs, bidi_runs_size, cp).value);
}

// Code points that the table leaves out get the enumerator whose value is 0.
JoiningType joining_type(char32_t cp) {
  return static_cast<JoiningType>(find_range(joining_ranges, joining_ranges_size, cp));
}

std::uint8_t combining_class(char32_t cp) {
  if (cp < 0x300)
    return 0;  // nothing below the combining diacritics block is a non-starter
  return find_range(ccc_ranges, ccc_ranges_size, cp);
}

bool is_mark(char32_t cp) {
  return find_range(mark_ranges, mark_ranges_size, cp) != 0;
}

// Null when the table has no entry. The binary search needs the table sorted by `cp`, and the
// pointer refers to the table itself, so the caller does not own it.
const Decomposition* decomposition(char32_t cp) {
  const Decomposition* end = decompositions + decompositions_size;
  const Decomposition* it =
      std::lower_bound(decompositions, end, cp, [](const Decomposition& d, char32_t c) { return d.cp < c; });
  return (it != end && it->cp == cp) ? it : nullptr;
}

// Gives 0 when the pair does not compose, so callers must test for that before using the result.
char32_t compose(char32_t first, char32_t second) {
  const Composition* end = compositions + compositions_size;
  const Composition* it =
      std::lower_bound(compositions, end, std::pair{first, second},
                       [](const Composition& c, const std::pair<char32_t, char32_t>& key) {
                         // Orders by `first`, then by `second`; the table has to be sorted the
                         // same way or the search misses entries.
                         return c.first != key.first ? c.first < key.first : c.second < key.second;
                       });
  return (it != end && it->first == first && it->second == second) ? it->composite : 0;
}

}  // namespace vantrel::url::tables
