// Text that is to appear inside markup as itself: in HTML text or attribute values, and in the body of a
// notification whose server reads XML-style markup.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// `text` with "&", "<", ">", "\"" and "'" written as character references ("&amp;", "&lt;", "&gt;",
// "&quot;", "&#39;"), which HTML and XML-style markup read alike.
std::string escape_markup(std::string_view text);

}  // namespace vantrel
