// Domain-to-ASCII cases from the Web Platform Tests (toascii.json and IdnaTestV2.json), run the way
// the WPT harness runs them: as the host of "https://<input>/x".
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "json.hpp"
#include "url/idna.hpp"
#include "url/url.hpp"
#include "wpt_test_util.hpp"

namespace vantrel::url::testing {
namespace {

struct HostCase {
  std::string file;
  std::size_t index = 0;
  std::string input;
  std::optional<std::string> output;  // nothing: the URL must fail to parse
};

std::vector<HostCase> load(const std::string& file) {
  std::vector<HostCase> cases;
  Json doc;
  try {
    doc = read_json_file(data_path(file));
  } catch (const std::exception&) {
    return cases;
  }
  for (std::size_t i = 0; i < doc.array.size(); ++i) {
    const Json& entry = doc.array[i];
    if (!entry.is_object())
      continue;
    HostCase c;
    c.file = file;
    c.index = i;
    c.input = entry.find("input")->string;
    if (const Json* out = entry.find("output"); out && out->is_string())
      c.output = out->string;
    cases.push_back(std::move(c));
  }
  return cases;
}

const std::vector<HostCase>& toascii_cases() {
  static const std::vector<HostCase> cases = load("toascii.json");
  return cases;
}
const std::vector<HostCase>& idna_v2_cases() {
  static const std::vector<HostCase> cases = load("IdnaTestV2.json");
  return cases;
}

TEST(WptIdnaData, Loaded) {
  EXPECT_FALSE(toascii_cases().empty());
  EXPECT_FALSE(idna_v2_cases().empty());
}

void PrintTo(const HostCase& c, std::ostream* os) {
  *os << c.file << " #" << c.index << " " << c.input;
}

class WptHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(WptHost, ParsesAsHost) {
  const HostCase& c = GetParam();
  SCOPED_TRACE(c.file + " input: " + c.input);
  if (c.input.empty()) {
    // The WPT harness skips this one: "https:///x" cannot carry an empty host. UTS #46 itself maps
    // "" to "", while the URL Standard's domain parser then rejects the empty result.
    EXPECT_EQ(uts46_to_ascii(U"", IdnaOptions{}), c.output);
    EXPECT_EQ(domain_to_ascii(c.input), std::nullopt);
    return;
  }
  const std::optional<Url> url = parse("https://" + c.input + "/x");
  if (!c.output) {
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    return;
  }
  ASSERT_TRUE(url.has_value()) << "failed to parse";
  EXPECT_EQ(url->host(), std::optional<std::string_view>(*c.output));
  EXPECT_EQ(url->pathname(), "/x");
  EXPECT_EQ(url->href(), "https://" + *c.output + "/x");
}

std::string name_of(const ::testing::TestParamInfo<HostCase>& p) {
  return case_name(p.param.index, p.param.input);
}

INSTANTIATE_TEST_SUITE_P(ToAscii, WptHost, ::testing::ValuesIn(toascii_cases()), name_of);
INSTANTIATE_TEST_SUITE_P(IdnaTestV2, WptHost, ::testing::ValuesIn(idna_v2_cases()), name_of);

}  // namespace
}  // namespace vantrel::url::testing
