/*
 * Turns locale names into the dictionary names to check spelling with. Each name is stripped of
 * its suffix, tested for shape and added once, so the caller's order of preference survives, and
 * the result is never empty.
 */
#include "window/spelling_languages.hpp"

#include <algorithm>

namespace vantrel {
namespace {

bool is_lower_letters(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool is_upper_letters(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// "ll" or "ll_CC" (two or three letters each), the only shapes a dictionary is named by.
bool is_dictionary_name(std::string_view name) {
  // Without an underscore this is npos, and substr then yields the whole name as the language.
  auto underscore = name.find('_');
  std::string_view language = name.substr(0, underscore);
  if (language.size() < 2 || language.size() > 3 || !is_lower_letters(language))
    return false;
  if (underscore == std::string_view::npos)
    return true;
  // "de_" fails here on its empty country, and a second underscore fails the upper-case test.
  std::string_view country = name.substr(underscore + 1);
  return country.size() >= 2 && country.size() <= 3 && is_upper_letters(country);
}

}  // namespace

std::vector<std::string> spelling_languages(std::span<const std::string> locale_names) {
  std::vector<std::string> languages;
  for (const auto& locale : locale_names) {
    std::string_view name = locale;
    // "de_DE.UTF-8" becomes "de_DE"; "C.UTF-8" becomes "C", which is too short to pass.
    name = name.substr(0, name.find_first_of(".@"));
    if (!is_dictionary_name(name))
      continue;
    if (std::find(languages.begin(), languages.end(), name) == languages.end())
      languages.emplace_back(name);
  }
  if (languages.empty())
    languages.emplace_back(kFallbackSpellingLanguage);
  return languages;
}

}  // namespace vantrel
