// Helpers shared by the data-driven tests over the Web Platform Tests URL data.
#pragma once

#include <string>

#include "url/url.hpp"

namespace vantrel::url::testing {

// The JavaScript URL API's getters, derived from our record, so the expectations in the WPT data can
// be compared field by field.
struct JsView {
  std::string href, protocol, username, password, host, hostname, port, pathname, search, hash, origin;
};
JsView js_view(const Url& url);

// A gtest-safe name for a test case: index plus a readable slice of the input.
std::string case_name(std::size_t index, const std::string& input);

std::string data_path(const std::string& file);

}  // namespace vantrel::url::testing
