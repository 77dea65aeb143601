/*
 * Passes hand-made times to ShowRate and BadgePacer and checks what they let through, so edges
 * such as 499 and 500 ms are hit exactly. ShowRate decides from recent shows and the number open;
 * BadgePacer holds a value back until flush() is called at its due time.
 */
#include "window/notifications/notification_pacing.hpp"

#include <gtest/gtest.h>

namespace vantrel::window {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const PacingClock::time_point kStart{seconds(1000)};

// Shows at 0 to 400 ms fill the window. At 10,000 ms the first has aged out and the new show takes
// its place, so 10,001 fails and 10,100 works.
TEST(ShowRate, FiveInTenSecondsThenNoneUntilTheFirstAges) {
  ShowRate rate;
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(rate.admit(kStart + milliseconds(i * 100), 0)) << i;
  EXPECT_FALSE(rate.admit(kStart + milliseconds(600), 0));
  EXPECT_FALSE(rate.admit(kStart + milliseconds(9999), 0));
  // The first show leaves the window ten seconds after it went out: one place frees.
  EXPECT_TRUE(rate.admit(kStart + seconds(10), 0));
  EXPECT_FALSE(rate.admit(kStart + seconds(10) + milliseconds(1), 0));
  EXPECT_TRUE(rate.admit(kStart + seconds(10) + milliseconds(100), 0));
}

// If refusals at 1 s counted, the window would still be full at 10 s.
TEST(ShowRate, RefusedShowsDoNotCount) {
  ShowRate rate;
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(rate.admit(kStart, 0));
  for (int i = 0; i < 50; ++i)
    EXPECT_FALSE(rate.admit(kStart + seconds(1), 0));
  EXPECT_TRUE(rate.admit(kStart + seconds(10), 0));
}

TEST(ShowRate, TenOpenAtMost) {
  ShowRate rate;
  // The second argument is the number already open, before this show.
  EXPECT_TRUE(rate.admit(kStart, 9));
  EXPECT_FALSE(rate.admit(kStart + seconds(60), 10));
  EXPECT_TRUE(rate.admit(kStart + seconds(60), 9));
}

TEST(BadgePacer, TwiceASecondAndTheLastValueWins) {
  BadgePacer pacer;
  EXPECT_EQ(pacer.offer(Badge::of(1), kStart), Badge::of(1));
  EXPECT_FALSE(pacer.offer(Badge::of(2), kStart + milliseconds(100)));
  EXPECT_FALSE(pacer.offer(Badge::of(3), kStart + milliseconds(200)));
  EXPECT_EQ(pacer.due(), kStart + milliseconds(500));
  EXPECT_FALSE(pacer.flush(kStart + milliseconds(499)));
  EXPECT_EQ(pacer.flush(kStart + milliseconds(500)), Badge::of(3));
  EXPECT_FALSE(pacer.due());
  // The next change waits for the interval after that one.
  EXPECT_FALSE(pacer.offer(Badge::none(), kStart + milliseconds(600)));
  EXPECT_EQ(pacer.flush(kStart + milliseconds(1000)), Badge::none());
  EXPECT_EQ(pacer.offer(Badge::flag(), kStart + milliseconds(1600)), Badge::flag());
}

TEST(BadgePacer, NoChangeSendsNothing) {
  BadgePacer pacer;
  EXPECT_EQ(pacer.offer(Badge::of(4), kStart), Badge::of(4));
  // Five seconds are enough for the interval; it returns nothing because 4 already shows.
  EXPECT_FALSE(pacer.offer(Badge::of(4), kStart + seconds(5)));
  EXPECT_EQ(pacer.offer(Badge::of(5), kStart + seconds(6)), Badge::of(5));
  // Back to what shows before the interval ended: nothing waits any more.
  EXPECT_FALSE(pacer.offer(Badge::of(6), kStart + seconds(6) + milliseconds(100)));
  EXPECT_FALSE(pacer.offer(Badge::of(5), kStart + seconds(6) + milliseconds(200)));
  EXPECT_FALSE(pacer.due());
}

}  // namespace
}  // namespace vantrel::window
