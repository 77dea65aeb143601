/*
 * Prepares menu titles in two separate stages. application_item_stored_title joins a verb with the
 * application's name and trims the ends, leaving "&" marks in place; shown_title drops those marks
 * for display. Trimming compares whole UTF-8 sequences, so a multi-byte space is never cut in
 * half.
 */
#include "menu/menu_title.hpp"

#include <array>

namespace vantrel::menu {
namespace {

// The Unicode White_Space code points beyond ASCII, in the UTF-8 byte forms a name can carry.
constexpr std::array<std::string_view, 19> kWideWhiteSpace = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

bool is_ascii_white_space(char c) {
  // The range from '\t' to '\r' also takes in line feed, vertical tab and form feed.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The length of the white-space character that starts (or ends) `text`, 0 when there is none.
std::size_t leading_white_space(std::string_view text) {
  if (!text.empty() && is_ascii_white_space(text.front()))
    return 1;
  for (auto ws : kWideWhiteSpace) {
    if (text.starts_with(ws))
      return ws.size();
  }
  return 0;
}

std::size_t trailing_white_space(std::string_view text) {
  if (!text.empty() && is_ascii_white_space(text.back()))
    return 1;
  for (auto ws : kWideWhiteSpace) {
    if (text.ends_with(ws))
      return ws.size();
  }
  return 0;
}

}  // namespace

std::string shown_title(std::string_view stored) {
  std::string shown;
  shown.reserve(stored.size());
  // For example, "Cu&t" gives "Cut", "A&&B" gives "A&B", and a single '&' at the very end
  // vanishes.
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] != '&') {
      shown.push_back(stored[i]);
    } else if (i + 1 < stored.size() && stored[i + 1] == '&') {
      shown.push_back('&');
      ++i;
    }
  }
  return shown;
}

std::string_view trim_white_space(std::string_view text) {
  // Each pass removes one character; empty text yields a length of 0, which ends both loops.
  while (std::size_t n = leading_white_space(text))
    text.remove_prefix(n);
  while (std::size_t n = trailing_white_space(text))
    text.remove_suffix(n);
  return text;
}

std::string application_item_stored_title(std::string_view verb,
                                          const std::optional<std::string>& application_name) {
  std::string joined = std::string(verb) + " " + application_name.value_or("");
  // The trimmed view points into `joined`, so it is copied before that local goes away.
  return std::string(trim_white_space(joined));
}

}  // namespace vantrel::menu
