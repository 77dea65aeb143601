#include "window/recovery/crash_reload_policy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vantrel {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct Loss {
  milliseconds at;        // since the start of the run
  milliseconds expected;  // delay before the reload
};

struct Case {
  const char* name;
  std::vector<Loss> losses;
};

class CrashReloadPolicyTest : public ::testing::TestWithParam<Case> {};

TEST_P(CrashReloadPolicyTest, SpacesOutReloadsWhileLossesRepeat) {
  const auto start = std::chrono::steady_clock::time_point{} + seconds(1000);
  auto now = start;
  CrashReloadPolicy policy([&now] { return now; });
  for (size_t i = 0; i < GetParam().losses.size(); ++i) {
    const Loss& loss = GetParam().losses[i];
    now = start + loss.at;
    EXPECT_EQ(policy.on_terminated(true), (CrashRecovery{CrashRecovery::Step::kReload, loss.expected}))
        << "loss #" << i + 1 << " at " << loss.at.count() << " ms";
  }
}

// Each loss comes 200 ms after the reload that the previous answer scheduled.
std::vector<Loss> back_to_back(const std::vector<int>& expected_seconds) {
  std::vector<Loss> losses;
  milliseconds at{0};
  milliseconds delay{0};
  for (int expected : expected_seconds) {
    at += delay + milliseconds(200);
    losses.push_back({at, seconds(expected)});
    delay = seconds(expected);
  }
  return losses;
}

INSTANTIATE_TEST_SUITE_P(
    Losses, CrashReloadPolicyTest,
    ::testing::Values(Case{"FirstLossReloadsAtOnce", {{seconds(5), milliseconds(0)}}},
                      Case{"RepeatsDoubleFromOneSecondUpToAMinute",
                           back_to_back({0, 1, 2, 4, 8, 16, 32, 60, 60, 60})},
                      Case{"APageThatStaysUpIsHealthyAgain",
                           {{seconds(0), milliseconds(0)},
                            {seconds(1), seconds(1)},
                            {seconds(3), seconds(2)},
                            // The reload was due at 5 s; the page then stayed up for the calm period.
                            {seconds(36), milliseconds(0)},
                            {seconds(37), seconds(1)}}},
                      Case{"ALossJustInsideTheCalmPeriodStillCounts",
                           {{seconds(0), milliseconds(0)}, {milliseconds(29999), seconds(1)}}},
                      Case{"ALossAtTheEndOfTheCalmPeriodDoesNot",
                           {{seconds(0), milliseconds(0)}, {seconds(30), milliseconds(0)}}},
                      Case{"TheWaitCountsFromTheDelayedReloadNotTheLoss",
                           {{seconds(0), milliseconds(0)},
                            {seconds(1), seconds(1)},
                            // Reload due at 2 s; 31 s is 29 s after it, so still a repeat.
                            {seconds(31), seconds(2)}}}),
    [](const ::testing::TestParamInfo<Case>& param_info) { return std::string(param_info.param.name); });

// Before the first page has committed there is nothing to reload: the start address is loaded instead,
// paced like any other recovery, until a page has been shown.
TEST(CrashReloadPolicy, BeforeAnyPageTheStartAddressIsLoadedWithTheSamePacing) {
  using Step = CrashRecovery::Step;
  struct Row {
    milliseconds at;
    bool page_committed;
    CrashRecovery expected;
  };
  const Row rows[] = {
      {milliseconds(500), false, {Step::kLoadStartAddress, milliseconds(0)}},
      {milliseconds(700), false, {Step::kLoadStartAddress, seconds(1)}},
      // The start address loaded and committed; the next loss reloads it, still spaced out.
      {seconds(3), true, {Step::kReload, seconds(2)}},
      // Calm for longer than the calm period: at once again.
      {seconds(60), true, {Step::kReload, milliseconds(0)}},
  };
  auto now = std::chrono::steady_clock::time_point{};
  CrashReloadPolicy policy([&now] { return now; });
  for (const auto& row : rows) {
    now = std::chrono::steady_clock::time_point{} + row.at;
    const auto answer = policy.on_terminated(row.page_committed);
    EXPECT_EQ(answer.step, row.expected.step) << "loss at " << row.at.count() << " ms";
    EXPECT_EQ(answer.delay, row.expected.delay) << "loss at " << row.at.count() << " ms";
  }
}

TEST(CrashReloadPolicy, CustomTimingIsHonoured) {
  auto now = std::chrono::steady_clock::time_point{};
  CrashReloadPolicy policy([&now] { return now; }, {milliseconds(100), milliseconds(250), seconds(5)});
  std::vector<milliseconds> delays;
  for (int i = 0; i < 5; ++i) {
    delays.push_back(policy.on_terminated(true).delay);
    now += delays.back() + milliseconds(10);
  }
  EXPECT_EQ(delays, (std::vector<milliseconds>{milliseconds(0), milliseconds(100), milliseconds(200),
                                               milliseconds(250), milliseconds(250)}));
}

// What a waiting recovery does when its delay is over, after the events that came meanwhile.
TEST(PendingCrashRecovery, ACommitMeanwhileCancelsIt) {
  using Step = CrashRecovery::Step;
  enum class Event { kWaitReload, kWaitStartAddress, kCommit };
  struct Row {
    const char* what;
    std::vector<Event> events;
    bool cancelled;  // by the last commit, with no loss after it
    std::optional<Step> when_over;
  };
  const Row rows[] = {
      {"nothing came", {Event::kWaitReload}, false, Step::kReload},
      {"the start address waits", {Event::kWaitStartAddress}, false, Step::kLoadStartAddress},
      {"the user's own load committed", {Event::kWaitReload, Event::kCommit}, true, std::nullopt},
      {"a commit replaces the start address", {Event::kWaitStartAddress, Event::kCommit}, true, std::nullopt},
      {"a commit with nothing waiting", {Event::kCommit}, false, std::nullopt},
      {"a second commit finds nothing left",
       {Event::kWaitReload, Event::kCommit, Event::kCommit},
       false,
       std::nullopt},
      {"a new loss after the commit waits again",
       {Event::kWaitStartAddress, Event::kCommit, Event::kWaitReload},
       false,
       Step::kReload},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    PendingCrashRecovery pending;
    bool cancelled = false;
    for (Event event : row.events) {
      if (event == Event::kCommit) {
        cancelled = pending.on_load_committed();
      } else {
        cancelled = false;
        pending.wait(event == Event::kWaitReload ? Step::kReload : Step::kLoadStartAddress);
        EXPECT_TRUE(pending.waiting());
      }
    }
    EXPECT_EQ(cancelled, row.cancelled);
    EXPECT_EQ(pending.waiting(), row.when_over.has_value());
    EXPECT_EQ(pending.on_delay_over(), row.when_over);
    // A timer fires once; anything later finds nothing to do.
    EXPECT_FALSE(pending.waiting());
    EXPECT_EQ(pending.on_delay_over(), std::nullopt);
  }
}

}  // namespace
}  // namespace vantrel
