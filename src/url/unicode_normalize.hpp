// Unicode Normalization Form C, needed by UTS #46 processing of internationalised domain names.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::url {

std::u32string to_nfc(std::u32string_view text);

}  // namespace vantrel::url
