// Which dictionaries the engine checks spelling with: the user's own languages, as the locale names them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The dictionary used when the locale names no language ("C", "POSIX", nothing at all).
inline constexpr std::string_view kFallbackSpellingLanguage = "en_US";

// From the locale's language names in order of preference (as the system lists them, e.g. "de_DE.UTF-8",
// "de_DE", "de.UTF-8", "de", "C"), the dictionary names "ll" or "ll_CC": codeset and modifier removed,
// "C" and "POSIX" left out, each name once, order kept. Nothing left: the fallback alone.
std::vector<std::string> spelling_languages(std::span<const std::string> locale_names);

}  // namespace vantrel
