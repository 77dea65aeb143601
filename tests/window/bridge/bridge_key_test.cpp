/*
 * Checks the Z85 encoder on fixed vectors and its length rule, then that generated bridge keys
 * have 20 characters and do not repeat.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "window/bridge/bridge_key.hpp"

namespace vantrel {
namespace {

TEST(Z85, KnownVectors) {
  // The reference vector of the Z85 definition (ZeroMQ RFC 32).
  const std::array<std::uint8_t, 8> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  const std::array<std::uint8_t, 4> zeros{0, 0, 0, 0};
  EXPECT_EQ(z85_encode(zeros), "00000");
  // 4294967295 divided by 85^4 is 82, and digit 82 is '%'.
  const std::array<std::uint8_t, 4> ones{0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(z85_encode(ones), "%nSc0");
  EXPECT_EQ(z85_encode(std::span<const std::uint8_t>()), "");
  // Input must come in groups of four bytes; three give no value, while none give an empty string.
  const std::array<std::uint8_t, 3> odd{1, 2, 3};
  EXPECT_FALSE(z85_encode(odd).has_value());
}

TEST(BridgeKey, TwentyCharactersFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    auto key = make_bridge_key();
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(key->text.size(), 20u);
    seen.insert(key->text);
  }
  EXPECT_EQ(seen.size(), 8u);
}

}  // namespace
}  // namespace vantrel
