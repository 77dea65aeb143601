/*
 * Turns a parsed Url into the strings a browser's URL API would show, and builds test names and
 * data file paths for the parameterised URL tests.
 */
#include "wpt_test_util.hpp"

namespace vantrel::url::testing {

JsView js_view(const Url& url) {
  JsView v;
  v.href = url.href();
  v.protocol = url.scheme() + ":";
  v.username = url.username();
  v.password = url.password();
  const std::string port = url.port() ? std::to_string(*url.port()) : std::string();
  v.hostname = std::string(url.host().value_or(""));
  // With hostname a.example and port 8080 this gives a.example:8080; without a host it stays
  // empty.
  v.host = url.host() ? v.hostname + (port.empty() ? "" : ":" + port) : std::string();
  v.port = port;
  v.pathname = url.pathname();
  const auto query = url.query();
  // An empty query and a missing one both give "", as the JavaScript getter does.
  v.search = (query && !query->empty()) ? "?" + std::string(*query) : std::string();
  const auto fragment = url.fragment();
  v.hash = (fragment && !fragment->empty()) ? "#" + std::string(*fragment) : std::string();
  v.origin = url.origin();
  return v;
}

std::string case_name(std::size_t index, const std::string& input) {
  std::string name = std::to_string(index);
  if (name.size() < 4)
    name.insert(0, 4 - name.size(), '0');
  name.insert(0, "n");
  name.push_back('_');
  std::size_t kept = 0;
  for (char c : input) {
    if (kept == 40)
      break;
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && name.back() == '_')
      continue;
    name.push_back(alnum ? c : '_');
    ++kept;
  }
  return name;
}

std::string data_path(const std::string& file) {
  return std::string(VANTREL_TEST_DATA_DIR) + "/url/" + file;
}

}  // namespace vantrel::url::testing
