// Unicode's own UTS #46 conformance file (IdnaTestV2.txt), run against uts46_to_ascii with the flags
// the file assumes: nontransitional, CheckHyphens, CheckBidi, CheckJoiners and UseSTD3ASCIIRules on.
// VerifyDnsLength is off here, so its status codes (A4_1, A4_2) are ignored as the file instructs.
// Unlike the WPT copy, this includes the Bidi cases.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "url/idna.hpp"
#include "url/utf8.hpp"
#include "wpt_test_util.hpp"

namespace vantrel::url::testing {
namespace {

struct ConformanceCase {
  std::size_t line = 0;
  std::u32string source;
  std::u32string to_ascii_n;
  bool expect_error = false;
  std::string statuses;
};

void PrintTo(const ConformanceCase& c, std::ostream* os) {
  *os << "line " << c.line << ": " << utf8_encode(c.source) << " " << c.statuses;
}

std::string trim(std::string s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos)
    return "";
  const auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Undoes the file's \uXXXX and \x{XXXX} escapes.
std::u32string unescape(const std::string& field) {
  const std::u32string raw = utf8_decode(field);
  std::u32string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'u' && i + 5 < raw.size()) {
      out.push_back(static_cast<char32_t>(std::stoul(utf8_encode(raw.substr(i + 2, 4)), nullptr, 16)));
      i += 5;
    } else if (raw[i] == '\\' && i + 2 < raw.size() && raw[i + 1] == 'x' && raw[i + 2] == '{') {
      const auto close = raw.find('}', i);
      out.push_back(
          static_cast<char32_t>(std::stoul(utf8_encode(raw.substr(i + 3, close - i - 3)), nullptr, 16)));
      i = close;
    } else {
      out.push_back(raw[i]);
    }
  }
  return out;
}

std::u32string value_of(const std::string& field, const std::u32string& if_blank) {
  if (field.empty())
    return if_blank;
  if (field == "\"\"")
    return U"";
  return unescape(field);
}

// True when the status list has an error other than the DNS length ones.
bool has_relevant_error(const std::string& statuses) {
  std::string inner = statuses;
  for (char& c : inner)
    if (c == '[' || c == ']' || c == ',')
      c = ' ';
  std::size_t pos = 0;
  while (pos < inner.size()) {
    const auto b = inner.find_first_not_of(' ', pos);
    if (b == std::string::npos)
      break;
    const auto e = inner.find(' ', b);
    const std::string code = inner.substr(b, e == std::string::npos ? std::string::npos : e - b);
    if (code != "A4_1" && code != "A4_2")
      return true;
    pos = e == std::string::npos ? inner.size() : e;
  }
  return false;
}

std::vector<ConformanceCase> load() {
  std::vector<ConformanceCase> cases;
  std::ifstream in(data_path("IdnaTestV2.txt"));
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = line.substr(0, line.find('#'));
    if (trim(line).empty())
      continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
      const auto semi = line.find(';', start);
      fields.push_back(
          trim(line.substr(start, semi == std::string::npos ? std::string::npos : semi - start)));
      if (semi == std::string::npos)
        break;
      start = semi + 1;
    }
    fields.resize(7);
    ConformanceCase c;
    c.line = number;
    c.source = value_of(fields[0], U"");
    const std::u32string to_unicode = value_of(fields[1], c.source);
    const std::string unicode_status = fields[2].empty() ? "[]" : fields[2];
    c.to_ascii_n = value_of(fields[3], to_unicode);
    c.statuses = fields[4].empty() ? unicode_status : fields[4];
    c.expect_error = has_relevant_error(c.statuses);
    cases.push_back(std::move(c));
  }
  return cases;
}

const std::vector<ConformanceCase>& all_cases() {
  static const std::vector<ConformanceCase> cases = load();
  return cases;
}

TEST(Uts46Conformance, DataLoaded) {
  EXPECT_FALSE(all_cases().empty());
}

class Uts46Conformance : public ::testing::TestWithParam<ConformanceCase> {};

TEST_P(Uts46Conformance, ToAsciiNontransitional) {
  const ConformanceCase& c = GetParam();
  IdnaOptions options;
  options.check_hyphens = true;
  options.use_std3_ascii_rules = true;
  const auto result = uts46_to_ascii(c.source, options);
  if (c.expect_error) {
    EXPECT_FALSE(result.has_value()) << "gave " << *result;
  } else {
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, utf8_encode(c.to_ascii_n));
  }
}

INSTANTIATE_TEST_SUITE_P(IdnaTestV2Txt, Uts46Conformance, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<ConformanceCase>& p) {
                           return "line" + std::to_string(p.param.line);
                         });

}  // namespace
}  // namespace vantrel::url::testing
