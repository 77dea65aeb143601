// The queue against real child processes. The test holds each child's exit report, as the main loop
// would until the child ends, and hands it back when the test chooses: that shows what runs at once,
// in what order the waiting addresses start, and that every address ends in exactly one report.
#include "window/navigation/launcher_queue.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

struct Report {
  std::string address;
  bool ok;
  std::string error;
  bool operator==(const Report&) const = default;
};

class LauncherQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vantrel-queue-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
  }
  void TearDown() override {
    // Children the test did not finish are collected here, so none outlives the test.
    for (auto& child : children_)
      waitpid(child.first, nullptr, 0);
    fs::remove_all(dir_);
  }

  // A launcher that exits with the status given by its address's last character when that is a digit.
  Launcher write_launcher(bool takes_end_of_options = false) {
    fs::path program = dir_ / "launcher";
    std::ofstream(program) << "#!/bin/sh\n"
                           << "for a in \"$@\"; do last=\"$a\"; done\n"
                           << "case \"$last\" in *[0-9]) exit \"${last##*/}\";; esac\n"
                           << "exit 0\n";
    fs::permissions(program, fs::perms::owner_all);
    return Launcher{program.string(), takes_end_of_options};
  }

  std::shared_ptr<LauncherQueue> make_queue(Launcher launcher, std::size_t max_running) {
    return LauncherQueue::create(
        std::move(launcher),
        [this](pid_t pid, std::function<void(int)> on_exit) {
          children_.emplace_back(pid, std::move(on_exit));
        },
        [this](const std::string& address, Result<void> outcome) {
          reports_.push_back({address, outcome.ok(), outcome.ok() ? "" : outcome.error().text()});
        },
        max_running);
  }

  // Collects the oldest running child and reports its end, as the main loop does when it has ended.
  void finish_oldest() {
    ASSERT_FALSE(children_.empty());
    auto [pid, on_exit] = std::move(children_.front());
    children_.erase(children_.begin());
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    on_exit(status);
  }

  fs::path dir_;
  std::vector<std::pair<pid_t, std::function<void(int)>>> children_;
  std::vector<Report> reports_;
};

TEST_F(LauncherQueueTest, RunsAtMostTheBoundAndStartsTheRestInOrder) {
  auto queue = make_queue(write_launcher(), 2);
  const std::vector<std::string> addresses = {"https://a.test/", "https://b.test/", "https://c.test/",
                                              "https://d.test/", "https://e.test/"};
  for (const auto& address : addresses)
    queue->open(address);
  EXPECT_EQ(children_.size(), 2u);
  EXPECT_EQ(queue->running(), 2u);
  EXPECT_EQ(queue->waiting(), 3u);
  EXPECT_TRUE(reports_.empty());

  // Each end lets exactly one waiting address start.
  finish_oldest();
  EXPECT_EQ(children_.size(), 2u);
  EXPECT_EQ(queue->waiting(), 2u);
  while (!children_.empty()) {
    EXPECT_LE(children_.size(), 2u);
    finish_oldest();
  }
  EXPECT_EQ(queue->running(), 0u);
  EXPECT_EQ(queue->waiting(), 0u);
  std::vector<std::string> reported;
  for (const auto& r : reports_) {
    reported.push_back(r.address);
    EXPECT_TRUE(r.ok) << r.error;
  }
  EXPECT_EQ(reported, addresses);
}

TEST_F(LauncherQueueTest, EveryAddressEndsInOneReportWithItsOutcome) {
  Launcher launcher = write_launcher();
  auto queue = make_queue(launcher, 4);
  queue->open("https://ok.test/0");
  queue->open("https://fails.test/3");
  // Refused before anything starts: xdg-open would read it as an option.
  queue->open("--help");
  ASSERT_EQ(children_.size(), 2u);
  finish_oldest();
  finish_oldest();
  EXPECT_EQ(reports_,
            (std::vector<Report>{
                {"--help", false,
                 "refusing to pass an address that begins with \"-\" to " + launcher.program +
                     ", which would read it as an option"},
                {"https://ok.test/0", true, ""},
                {"https://fails.test/3", false,
                 "Launcher \"" + launcher.program + "\" \"https://fails.test/3\" failed with exit status: 3"},
            }));
}

TEST_F(LauncherQueueTest, AStartErrorIsReportedAtOnceAndTheNextAddressStillStarts) {
  auto queue = make_queue(Launcher{(dir_ / "missing").string(), false}, 1);
  queue->open("https://a.test/");
  queue->open("https://b.test/");
  EXPECT_TRUE(children_.empty());
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[0].address, "https://a.test/");
  EXPECT_EQ(reports_[1].address, "https://b.test/");
  EXPECT_NE(reports_[1].error.find(std::strerror(ENOENT)), std::string::npos) << reports_[1].error;
  EXPECT_EQ(queue->running(), 0u);
  EXPECT_EQ(queue->waiting(), 0u);
}

TEST_F(LauncherQueueTest, AnAddressHandedOverFromAReportIsStarted) {
  Launcher launcher = write_launcher();
  std::shared_ptr<LauncherQueue> queue;
  queue = LauncherQueue::create(
      launcher,
      [this](pid_t pid, std::function<void(int)> on_exit) {
        children_.emplace_back(pid, std::move(on_exit));
      },
      [&](const std::string& address, Result<void>) {
        reports_.push_back({address, true, ""});
        if (address == "https://first.test/")
          queue->open("https://second.test/");
      },
      1);
  queue->open("https://first.test/");
  finish_oldest();
  ASSERT_EQ(children_.size(), 1u);
  finish_oldest();
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[1].address, "https://second.test/");
}

TEST_F(LauncherQueueTest, ALauncherEndingAfterTheQueueIsGoneIsStillCollected) {
  auto queue = make_queue(write_launcher(), 1);
  queue->open("https://a.test/");
  queue->open("https://b.test/");
  queue.reset();
  finish_oldest();  // collects the child; the report has nowhere to go
  EXPECT_TRUE(reports_.empty());
  EXPECT_TRUE(children_.empty());
  int status = 0;
  EXPECT_LE(waitpid(-1, &status, WNOHANG), 0) << "a finished child was left behind";
}

}  // namespace
}  // namespace vantrel
