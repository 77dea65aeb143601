// Runs every case of the Web Platform Tests' urltestdata.json through parse() and compares each field
// the URL API would expose. Known deviations are listed in kExpectedFailures with the reason.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json.hpp"
#include "url/url.hpp"
#include "wpt_test_util.hpp"

namespace vantrel::url::testing {
namespace {

// One object of the data file; index is its position in the whole array, comments included, so a
// failing case can be found there.
struct UrlCase {
  std::size_t index = 0;
  std::string input;
  std::optional<std::string> base;
  bool failure = false;
  std::map<std::string, std::string> expected;  // JS getter name -> value
};

// Inputs whose expectations this parser deliberately does not meet, with the reason. Empty: every
// case passes.
const std::map<std::string, std::string> kExpectedFailures = {};

std::vector<UrlCase> load_cases() {
  std::vector<UrlCase> cases;
  Json doc;
  try {
    doc = read_json_file(data_path("urltestdata.json"));
  } catch (const std::exception&) {
    return cases;  // UrlTestData.DataLoaded reports this
  }
  for (std::size_t i = 0; i < doc.array.size(); ++i) {
    const Json& entry = doc.array[i];
    if (!entry.is_object())
      continue;  // comments
    UrlCase c;
    c.index = i;
    c.input = entry.find("input")->string;
    if (const Json* base = entry.find("base"); base && base->is_string())
      c.base = base->string;
    if (const Json* failure = entry.find("failure"))
      c.failure = failure->boolean;
    for (const char* key : {"href", "protocol", "username", "password", "host", "hostname", "port",
                            "pathname", "search", "hash", "origin"}) {
      // Keys the entry lacks stay out of expected, so the test does not compare them, as with an
      // entry that gives no origin.
      if (const Json* v = entry.find(key); v && v->is_string())
        c.expected[key] = v->string;
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

const std::vector<UrlCase>& all_cases() {
  // Read on first use and kept, so DataLoaded and the suite's generator share one load.
  static const std::vector<UrlCase> cases = load_cases();
  return cases;
}

// An empty list yields no MatchesExpectation tests, so this is the check that fails when the file
// cannot be read.
TEST(UrlTestData, DataLoaded) {
  EXPECT_FALSE(all_cases().empty()) << data_path("urltestdata.json");
}

void PrintTo(const UrlCase& c, std::ostream* os) {
  *os << "#" << c.index << " " << c.input;
}

class UrlTestData : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlTestData, MatchesExpectation) {
  const UrlCase& c = GetParam();
  // The lookup is by input alone, so an entry would skip that input with every base.
  if (auto it = kExpectedFailures.find(c.input); it != kExpectedFailures.end())
    GTEST_SKIP() << "known deviation: " << it->second;
  SCOPED_TRACE("input: " + c.input + (c.base ? "  base: " + *c.base : ""));

  std::optional<Url> base;
  if (c.base) {
    base = parse(*c.base);
    // A base that does not parse already settles the case: it passes only where failure is
    // expected, and there is nothing left to resolve against.
    if (!base) {
      EXPECT_TRUE(c.failure) << "base failed to parse";
      return;
    }
  }
  const std::optional<Url> url = parse(c.input, base ? &*base : nullptr);
  if (c.failure) {
    // The message is evaluated only when the check fails, so href() is called only on a URL that
    // exists.
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    return;
  }
  ASSERT_TRUE(url.has_value()) << "failed to parse";
  const JsView v = js_view(*url);
  const std::map<std::string, std::string> actual = {
      {"href", v.href},     {"protocol", v.protocol}, {"username", v.username}, {"password", v.password},
      {"host", v.host},     {"hostname", v.hostname}, {"port", v.port},         {"pathname", v.pathname},
      {"search", v.search}, {"hash", v.hash},         {"origin", v.origin}};
  // at() finds each key, because load_cases takes expected keys from the same eleven names that
  // actual holds.
  for (const auto& [key, expected] : c.expected)
    EXPECT_EQ(actual.at(key), expected) << key;

  // Serialising is meant to be idempotent: the href parses back to itself.
  const std::optional<Url> again = parse(url->href());
  ASSERT_TRUE(again.has_value()) << "href does not parse again";
  EXPECT_EQ(again->href(), url->href());
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlTestData, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<UrlCase>& p) {
                           // The index in the name keeps cases with equal inputs apart, which
                           // gtest needs because test names must be unique.
                           return case_name(p.param.index, p.param.input);
                         });

}  // namespace
}  // namespace vantrel::url::testing
