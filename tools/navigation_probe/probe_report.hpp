// One line of the navigation probe's output: what the parser makes of an address and what the navigation
// policy would do with it, as one JSON object.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vantrel::tools {

// `text` as a JSON string, quotes included. Well-formed UTF-8 is copied as it is; control characters are
// escaped (\n, \r, \t, \b, \f, others and DEL as \u00XX), and each ill-formed UTF-8 sequence becomes
// \ufffd (one per maximal ill-formed subpart, as the Encoding Standard's decoder counts them), so any byte
// sequence yields valid JSON. Not window::json_quote: that one writes for a page's script source (it escapes
// "<", ">", "&" and U+2028/9 and passes ill-formed bytes through), so the probe's output would change.
std::string json_string(std::string_view text);

// {"input":…,"ok":…,"href":…,"scheme":…,"host":…,"decision":…} for one input line, without a newline.
// The decision is "allow", "allow-sign-in", "open-external" or "refuse". Unparsable input: ok false,
// href/scheme/host null and decision "refuse". Nothing is ever launched.
std::string probe_report(std::string_view input, std::string_view allowed_domain,
                         std::span<const std::string> sign_in_hosts = {});

}  // namespace vantrel::tools
