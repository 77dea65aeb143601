// Behaviour the WPT data does not pin down: malformed UTF-8, the accessors' absent-versus-empty
// distinctions, the building blocks (Punycode, NFC, IP addresses) and very long inputs.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "url/host.hpp"
#include "url/punycode.hpp"
#include "url/unicode_normalize.hpp"
#include "url/url.hpp"
#include "url/utf8.hpp"

namespace vantrel::url {
namespace {

struct HrefCase {
  std::string input;
  std::optional<std::string> href;  // nothing: failure
};

class MalformedUtf8 : public ::testing::TestWithParam<HrefCase> {};

TEST_P(MalformedUtf8, DecodesWithReplacementCharacters) {
  const auto& c = GetParam();
  const auto url = parse(c.input);
  ASSERT_EQ(url.has_value(), c.href.has_value());
  if (url) {
    EXPECT_EQ(url->href(), *c.href);
  }
}

// U+FFFD is %EF%BF%BD once percent-encoded; each maximal ill-formed subsequence is one U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Bytes, MalformedUtf8,
    ::testing::Values(HrefCase{"http://h/\xFF", "http://h/%EF%BF%BD"},
                      HrefCase{"http://h/\xC3", "http://h/%EF%BF%BD"},               // truncated at the end
                      HrefCase{"http://h/\xE2\x82x", "http://h/%EF%BF%BDx"},         // truncated, then ASCII
                      HrefCase{"http://h/\xC0\xAF", "http://h/%EF%BF%BD%EF%BF%BD"},  // overlong: two errors
                      HrefCase{"http://h/\xED\xA0\x80",
                               "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // a surrogate
                      HrefCase{"http://h/\xF4\x90\x80\x80", "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
                      HrefCase{"http://h/?\x80#\x80", "http://h/?%EF%BF%BD#%EF%BF%BD"},
                      HrefCase{"foo:\xF0\x9F\x98", "foo:%EF%BF%BD"},
                      HrefCase{std::string("http://h/a\0b", 12), "http://h/a%00b"},
                      HrefCase{"http://\xFF/", std::nullopt},  // U+FFFD is not allowed in a domain
                      HrefCase{"http://a%FF/", std::nullopt},  // nor after percent-decoding
                      HrefCase{"sc://\xFF/", "sc://%EF%BF%BD/"}));

struct ComponentsCase {
  std::string input;
  std::optional<std::string_view> host;
  std::optional<std::uint16_t> port;
  std::string pathname;
  bool opaque;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

class Components : public ::testing::TestWithParam<ComponentsCase> {};

TEST_P(Components, AreExposed) {
  const auto& c = GetParam();
  const auto url = parse(c.input);
  ASSERT_TRUE(url.has_value()) << c.input;
  EXPECT_EQ(url->host(), c.host);
  EXPECT_EQ(url->port(), c.port);
  EXPECT_EQ(url->pathname(), c.pathname);
  EXPECT_EQ(url->has_opaque_path(), c.opaque);
  EXPECT_EQ(url->query(), c.query);
  EXPECT_EQ(url->fragment(), c.fragment);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, Components,
    ::testing::Values(
        ComponentsCase{"https://h:443/p", "h", std::nullopt, "/p", false, std::nullopt, std::nullopt},
        ComponentsCase{"https://h:0443/p?", "h", std::nullopt, "/p", false, "", std::nullopt},
        ComponentsCase{"http://h:8080#", "h", 8080, "/", false, std::nullopt, ""},
        ComponentsCase{"ws://h:443", "h", 443, "/", false, std::nullopt, std::nullopt},
        ComponentsCase{"mailto:a@b?x#y", std::nullopt, std::nullopt, "a@b", true, "x", "y"},
        ComponentsCase{"file:///C|/x", "", std::nullopt, "/C:/x", false, std::nullopt, std::nullopt},
        ComponentsCase{"file://localhost/x", "", std::nullopt, "/x", false, std::nullopt, std::nullopt},
        ComponentsCase{"sc://", "", std::nullopt, "", false, std::nullopt, std::nullopt},
        ComponentsCase{"sc:/a/b", std::nullopt, std::nullopt, "/a/b", false, std::nullopt, std::nullopt},
        ComponentsCase{"http://[::1]:65535/", "[::1]", 65535, "/", false, std::nullopt, std::nullopt}));

TEST(Components, PathSegmentsAndCredentials) {
  const auto url = parse("https://us%20er:pa:ss@example.com/a/./b/../c/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->username(), "us%20er");
  EXPECT_EQ(url->password(), "pa%3Ass");
  EXPECT_EQ(url->path_segments(), (std::vector<std::string>{"a", "c", ""}));
  EXPECT_EQ(url->href(), "https://us%20er:pa%3Ass@example.com/a/c/");
  EXPECT_TRUE(url->is_special());
}

TEST(Components, PortOutOfRangeFails) {
  EXPECT_FALSE(parse("http://h:65536/"));
  EXPECT_FALSE(parse("http://h:99999999999999999999/"));
  EXPECT_EQ(parse("http://h:000000000000000000080/")->port(), std::nullopt);
}

TEST(Punycode, Rfc3492Samples) {
  struct Sample {
    std::u32string unicode;
    std::string encoded;
  };
  const std::vector<Sample> samples = {
      {U"\u00fc", "tda"},
      {U"b\u00fccher", "bcher-kva"},
      {U"\u4ed6\u4eec\u4e3a\u4ec0\u4e48\u4e0d\u8bf4\u4e2d\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
      {U"3\u5e74B\u7d44\u91d1\u516b\u5148\u751f", "3B-ww4c5e180e575a65lsy2b"},
      {U"\u043f\u043e\u0447\u0435\u043c\u0443\u0436\u0435\u043e\u043d\u0438\u043d\u0435\u0433\u043e"
       U"\u0432\u043e\u0440\u044f\u0442\u043f\u043e\u0440\u0443\u0441\u0441\u043a\u0438",
       "b1abfaaepdrnnbgefbadotcwatmq2g4l"},
      {U"\U0001F600", "e28h"},
      {U"abc", "abc-"},
  };
  for (const auto& s : samples) {
    EXPECT_EQ(punycode_encode(s.unicode), s.encoded);
    EXPECT_EQ(punycode_decode(s.encoded), s.unicode) << s.encoded;
  }
}

TEST(Punycode, RejectsMalformedInput) {
  for (std::string_view bad : {"99999999999", "\xC3\xA9-abc", "tda!", "zzzzzzzzzzzzzzzzzzzzz", "-9"}) {
    EXPECT_EQ(punycode_decode(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(punycode_decode(std::string(kMaxPunycodeLabel + 1, 'a')), std::nullopt);
}

TEST(Nfc, ComposesReordersAndHandlesHangul) {
  struct Case {
    std::u32string in, out;
  };
  const std::vector<Case> cases = {
      {U"e\u0301", U"\u00e9"},
      {U"\u00e9", U"\u00e9"},
      {U"a\u0323\u0302", U"\u1ead"},  // reordered: dot below (220) before circumflex (230)
      {U"a\u0302\u0323", U"\u1ead"},
      {U"\u1100\u1161\u11a8", U"\uac01"},  // conjoining jamo compose to a syllable
      {U"\uac00\u11a8", U"\uac01"},
      {U"\u212b", U"\u00c5"},        // singleton decomposition (ANGSTROM SIGN)
      {U"\u0344", U"\u0308\u0301"},  // composition exclusion
      {U"\u0301e", U"\u0301e"},      // nothing to compose with at the start
      {U"e\u0301\u0301", U"\u00e9\u0301"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(to_nfc(c.in), c.out) << utf8_encode(c.in);
}

struct AddressCase {
  std::string input;
  std::optional<std::string> host;
};

class Addresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, SerialiseCanonically) {
  const auto& c = GetParam();
  const auto url = parse("http://" + c.input + "/");
  ASSERT_EQ(url.has_value(), c.host.has_value()) << c.input;
  if (url) {
    EXPECT_EQ(url->host(), std::optional<std::string_view>(*c.host));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ip, Addresses,
    ::testing::Values(
        AddressCase{"0x7f.1", "127.0.0.1"}, AddressCase{"4294967295", "255.255.255.255"},
        AddressCase{"4294967296", std::nullopt}, AddressCase{"0300.0250.01.01", "192.168.1.1"},
        AddressCase{"1.2.3.4.", "1.2.3.4"}, AddressCase{"1.2.3.4.5", std::nullopt},
        AddressCase{"00000000000000000000000000001.2.3.4", "1.2.3.4"},
        AddressCase{"1.2.3.99999999999999999999", std::nullopt}, AddressCase{"[0:0:0:0:0:0:0:1]", "[::1]"},
        AddressCase{"[1:0:0:2:0:0:0:3]", "[1:0:0:2::3]"}, AddressCase{"[1:0:0:0:2:0:0:3]", "[1::2:0:0:3]"},
        AddressCase{"[::ffff:1.2.3.4]", "[::ffff:102:304]"},
        AddressCase{"[1:2:3:4:5:6:7:8]", "[1:2:3:4:5:6:7:8]"},
        AddressCase{"[1:2:3:4:5:6:7:8:9]", std::nullopt}, AddressCase{"[::1.2.3.04]", std::nullopt},
        AddressCase{"[1::2::3]", std::nullopt}, AddressCase{"[0:1:0:1:0:1:0:1]", "[0:1:0:1:0:1:0:1]"}));

struct DomainCase {
  std::string input;
  bool strict;
  std::optional<std::string> ascii;
};

class DomainToAscii : public ::testing::TestWithParam<DomainCase> {};

TEST_P(DomainToAscii, AppliesTheFlags) {
  const auto& c = GetParam();
  EXPECT_EQ(domain_to_ascii(c.input, c.strict), c.ascii) << c.input << (c.strict ? " (strict)" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Flags, DomainToAscii,
    ::testing::Values(DomainCase{"Example.COM", false, "example.com"},
                      DomainCase{"B\xC3\xBC"
                                 "cher.de",
                                 false, "xn--bcher-kva.de"},
                      DomainCase{"xn--a", false, "xn--a"},      // ASCII is taken as it is
                      DomainCase{"xn--a", true, std::nullopt},  // but not when strict
                      DomainCase{"-x.example", false, "-x.example"},
                      DomainCase{"-x.example", true, std::nullopt},  // CheckHyphens
                      DomainCase{"a_b.example", false, "a_b.example"},
                      DomainCase{"a_b.example", true, std::nullopt},  // UseSTD3ASCIIRules
                      DomainCase{std::string(64, 'a') + ".com", false, std::string(64, 'a') + ".com"},
                      DomainCase{std::string(64, 'a') + ".com", true, std::nullopt},  // VerifyDnsLength
                      DomainCase{"a..b", true, std::nullopt},
                      DomainCase{"example.com.", true, "example.com."}, DomainCase{"", false, std::nullopt},
                      DomainCase{"a%b", false, std::nullopt},
                      DomainCase{"\xE2\x98\x95.example", false, "xn--53h.example"},
                      DomainCase{"\xEF\xBC\xA1.com", false, "a.com"},  // full-width A is mapped
                      DomainCase{"a\xE2\x80\x8C"
                                 "b",
                                 false, std::nullopt}));  // ZWNJ without context

// Inputs of a megabyte or more in shapes that would expose quadratic behaviour (repeated erasing,
// path popping, re-scanning). Each must finish well within the time limit.
struct LongShape {
  const char* name;
  std::string prefix, unit, suffix;
  std::size_t repeats;
};

void PrintTo(const LongShape& s, std::ostream* os) {
  *os << s.name;
}

class LongInputs : public ::testing::TestWithParam<LongShape> {};

TEST_P(LongInputs, ParseInLinearTime) {
  const LongShape& shape = GetParam();
  std::string input = shape.prefix;
  input.reserve(shape.prefix.size() + shape.unit.size() * shape.repeats + shape.suffix.size());
  for (std::size_t i = 0; i < shape.repeats; ++i)
    input += shape.unit;
  input += shape.suffix;

  const std::clock_t start = std::clock();
  const auto url = parse(input);
  if (url) {
    const auto again = parse(url->href());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->href(), url->href());
  }
  // CPU time, so a busy machine does not matter. Generous for sanitizer builds: linear work on a
  // megabyte takes well under a second, quadratic work takes hours.
  const double ms = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  EXPECT_LT(ms, 60000);
  RecordProperty("cpu_ms", static_cast<int>(ms));
}

constexpr std::size_t kMiB = 1 << 20;

INSTANTIATE_TEST_SUITE_P(
    Shapes, LongInputs,
    ::testing::Values(LongShape{"PathSegments", "http://h/", "a/", "", kMiB / 2},
                      LongShape{"DotDotSegments", "http://h/", "a/../", "", kMiB / 5},
                      LongShape{"EncodedDotDots", "file:///", "%2e%2E/", "", kMiB / 7},
                      LongShape{"Query", "http://h/?", "\xC3\xA9 ", "", kMiB / 3},
                      LongShape{"Fragment", "http://h/#", "\x80", "", kMiB},
                      LongShape{"OpaquePathSpaces", "sc:", "a ", "?", kMiB / 2},
                      LongShape{"SurroundingSpaces", std::string(kMiB, ' ') + "http://h/", "\t", "", kMiB},
                      LongShape{"Credentials", "http://", "u:p@", "h/", kMiB / 4},
                      LongShape{"AsciiHostLabels", "http://", "a.", "com/", kMiB / 2},
                      LongShape{"UnicodeHostLabels", "http://", "\xC3\xA9.", "com/", kMiB / 3},
                      LongShape{"UnicodeLabel", "http://", "\xE4\xB8\x80", "/", kMiB / 3},
                      LongShape{"Ipv4LikeHost", "http://", "0", "/", kMiB},
                      LongShape{"Ipv6", "http://[", "0:", "]/", kMiB / 2},
                      LongShape{"CombiningMarks", "http://a", "\xCC\x81\xCC\xA3", "/", kMiB / 4},
                      LongShape{"NoScheme", "", "a", "", kMiB},
                      LongShape{"PortDigits", "http://h:", "0", "1/", kMiB}),
    [](const ::testing::TestParamInfo<LongShape>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vantrel::url
