#include "window/sign_in/pin_attempts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

constexpr const char* kToken = "pkcs11:serial=1;token=Work%20Card";

// A PIN request as the engine sends it, and what the user does if asked.
struct Step {
  bool retry;
  bool final_try;
  PinAnswer expected;
  enum { Type, Dismiss } user = Type;
};

// Plays the engine's requests against the guard and the user's answers; returns the failed logins the
// token saw, the engine's empty login after every cancel included.
int play(PinAttempts& pins, const std::vector<Step>& steps, const char* name) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    PinAnswer answer = pins.on_requested(kToken, step.retry, step.final_try);
    EXPECT_EQ(answer, step.expected) << name << ", request " << i;
    if (answer == PinAnswer::Cancel || step.user == Step::Dismiss)
      pins.on_cancelled(kToken);
    else
      pins.on_given(kToken);
  }
  return pins.failed_logins(kToken);
}

TEST(PinAttempts, TheTokenNeverSeesMoreThanThreeFailedLogins) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int failed;
    bool usable_after;
  };
  const Case cases[] = {
      // Two wrong PINs; the third request is cancelled, which the engine answers with an empty login.
      {"wrong, wrong, cancelled",
       {{false, false, PinAnswer::Ask}, {true, false, PinAnswer::Ask}, {true, false, PinAnswer::Cancel}},
       3,
       false},
      {"the user dismisses the first request", {{false, false, PinAnswer::Ask, Step::Dismiss}}, 1, true},
      {"one wrong PIN, then dismissed",
       {{false, false, PinAnswer::Ask}, {true, false, PinAnswer::Ask, Step::Dismiss}},
       2,
       false},
      {"the token says its next wrong PIN locks it",
       {{false, false, PinAnswer::Ask}, {true, true, PinAnswer::Cancel}},
       2,
       false},
      {"on its final try from the start", {{false, true, PinAnswer::Cancel}}, 1, false},
  };
  for (const auto& test : cases) {
    PinAttempts pins;
    EXPECT_EQ(play(pins, test.steps, test.name), test.failed) << test.name;
    EXPECT_LE(pins.failed_logins(kToken), PinAttempts::kMaxFailedLogins) << test.name;
    EXPECT_EQ(pins.usable(kToken), test.usable_after) << test.name;
  }
}

TEST(PinAttempts, AnEndlessEngineLoopEndsAtTheCap) {
  PinAttempts pins;
  int asked = 0;
  for (int i = 0; i < 1000; ++i) {
    if (pins.on_requested(kToken, i > 0, false) == PinAnswer::Cancel) {
      pins.on_cancelled(kToken);
      continue;
    }
    ++asked;
    pins.on_given(kToken);
  }
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(pins.usable(kToken));
}

TEST(PinAttempts, AnAcceptedPinUnlocksAndStartsTheCountOver) {
  PinAttempts pins;
  EXPECT_FALSE(pins.unlocked(kToken));
  EXPECT_TRUE(pins.usable(kToken));
  pins.on_requested(kToken, false, false);
  pins.on_given(kToken);
  EXPECT_EQ(pins.on_requested(kToken, true, false), PinAnswer::Ask);
  pins.on_given(kToken);
  pins.on_accepted(kToken);
  EXPECT_TRUE(pins.unlocked(kToken));
  EXPECT_EQ(pins.failed_logins(kToken), 0);
  // Nothing was given since: a load that goes on proves nothing about a PIN.
  PinAttempts fresh;
  fresh.on_accepted(kToken);
  EXPECT_FALSE(fresh.unlocked(kToken));
  // Tokens are counted apart.
  pins.on_requested("pkcs11:serial=2", false, false);
  pins.on_cancelled("pkcs11:serial=2");
  EXPECT_EQ(pins.failed_logins("pkcs11:serial=2"), 1);
  EXPECT_EQ(pins.failed_logins(kToken), 0);
}

}  // namespace
}  // namespace vantrel
