/*
 * Decides whether a frame may show a response, from the engine's verdict on its type and the
 * disposition header, which is first cut down to a bare token.
 */
#include "window/navigation/response_policy.hpp"

namespace vantrel {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  // Equal sizes keep `lower[i]` in range. Only `text` is folded, so `lower` must already be
  // lower-case.
  if (text.size() != lower.size())
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i])
      return false;
  }
  return true;
}

}  // namespace

bool is_attachment(std::string_view content_disposition) {
  // Without a ";" `find` gives npos and the whole header is kept; " Attachment ; filename=a.csv"
  // trims to "Attachment".
  std::string_view type = content_disposition.substr(0, content_disposition.find(';'));
  while (!type.empty() && is_blank(type.front()))
    type.remove_prefix(1);
  while (!type.empty() && is_blank(type.back()))
    type.remove_suffix(1);
  return equals_ignoring_ascii_case(type, "attachment");
}

ResponseDecision decide_response(const ResponseFacts& facts) {
  if (is_attachment(facts.content_disposition) || !facts.engine_can_show)
    return ResponseDecision::Cancel;
  return ResponseDecision::Show;
}

}  // namespace vantrel
