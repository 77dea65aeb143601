#include "window/notices/refusal_notice.hpp"

#include <gtest/gtest.h>

#include "window/notices/screen_reader_notice.hpp"

#include <string>
#include <vector>

#include "window/spelling_languages.hpp"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kSignIn{"login.idp-example.test"};

struct NoticeCase {
  Refusal refusal;
  const char* address;
  bool told;
  std::string_view message;
  std::string_view button;
  NoticeAction action;
  const char* acts_on;
  const char* detail;
};

class NoticeFor : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(NoticeFor, GivesTheFixedNoticeForEachRefusal) {
  const NoticeCase& c = GetParam();
  auto notice = notice_for(c.refusal, c.address, "corp-example.test", kSignIn);
  ASSERT_EQ(notice.has_value(), c.told) << c.address;
  if (!notice)
    return;
  EXPECT_EQ(notice->refusal, c.refusal);
  EXPECT_EQ(notice->content.message, c.message);
  EXPECT_EQ(notice->content.button, c.button);
  EXPECT_EQ(notice->content.detail, c.detail);
  EXPECT_EQ(notice->action, c.action);
  EXPECT_EQ(notice->address, c.acts_on);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoticeFor,
    ::testing::Values(
        // Files: the browser gets exactly the file's http(s) address.
        NoticeCase{Refusal::FileResponse, "https://dashboard.corp-example.test/export.csv?q=1", true,
                   kFileNoticeText, kOpenInBrowserLabel, NoticeAction::OpenInBrowser,
                   "https://dashboard.corp-example.test/export.csv?q=1", ""},
        NoticeCase{Refusal::FileResponse, "http://files.corp-example.test/a b", true, kFileNoticeText,
                   kOpenInBrowserLabel, NoticeAction::OpenInBrowser, "http://files.corp-example.test/a%20b",
                   ""},
        // A file from a data:, blob: or unparsable address cannot be handed on: the text alone.
        NoticeCase{Refusal::FileResponse, "blob:https://dashboard.corp-example.test/1234", true,
                   kFileNoticeText, "", NoticeAction::None, "", ""},
        NoticeCase{Refusal::FileResponse, "data:text/csv,a,b", true, kFileNoticeText, "", NoticeAction::None,
                   "", ""},
        NoticeCase{Refusal::FileResponse, "not a url", true, kFileNoticeText, "", NoticeAction::None, "", ""},
        // New windows: only one that would have loaded here is told of, with "Open Here".
        NoticeCase{Refusal::NewWindow, "https://dashboard.corp-example.test/report", true,
                   kNewWindowNoticeText, kOpenHereLabel, NoticeAction::OpenHere,
                   "https://dashboard.corp-example.test/report", ""},
        NoticeCase{Refusal::NewWindow, "https://login.idp-example.test/start", true, kNewWindowNoticeText,
                   kOpenHereLabel, NoticeAction::OpenHere, "https://login.idp-example.test/start", ""},
        NoticeCase{Refusal::NewWindow, "https://elsewhere.example/", false, "", "", NoticeAction::None, "",
                   ""},
        NoticeCase{Refusal::NewWindow, "http://login.idp-example.test/start", false, "", "",
                   NoticeAction::None, "", ""},
        NoticeCase{Refusal::NewWindow, "about:blank", false, "", "", NoticeAction::None, "", ""},
        NoticeCase{Refusal::NewWindow, "", false, "", "", NoticeAction::None, "", ""},
        // Printing: the page's own address.
        NoticeCase{Refusal::Print, "https://dashboard.corp-example.test/page", true, kPrintNoticeText,
                   kOpenInBrowserLabel, NoticeAction::OpenInBrowser,
                   "https://dashboard.corp-example.test/page", ""},
        NoticeCase{Refusal::Print, "about:blank", true, kPrintNoticeText, "", NoticeAction::None, "", ""},
        // Launch failures: the host as the parser writes it, whatever the page wrote.
        NoticeCase{Refusal::LaunchFailed, "https://Outside.EXAMPLE:8443/<b>x</b>", true,
                   kLaunchFailedNoticeText, kCopyLinkLabel, NoticeAction::CopyLink,
                   "https://outside.example:8443/%3Cb%3Ex%3C/b%3E", "outside.example"},
        NoticeCase{Refusal::LaunchFailed,
                   "https://b\xC3\xBC"
                   "cher.example/",
                   true, kLaunchFailedNoticeText, kCopyLinkLabel, NoticeAction::CopyLink,
                   "https://xn--bcher-kva.example/", "xn--bcher-kva.example"},
        NoticeCase{Refusal::LaunchFailed, "garbage", true, kLaunchFailedNoticeText, "", NoticeAction::None,
                   "", ""}));

Notice notice(Refusal refusal, const char* address) {
  return *notice_for(refusal, address, "corp-example.test");
}

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  NoticePacing::Clock clock() {
    return [this] { return now; };
  }
};

TEST(NoticePacing, RepeatRestartsAndOthersWaitForTheInterval) {
  FakeClock time;
  NoticePacing pacing(time.clock());
  auto file = notice(Refusal::FileResponse, "https://a.corp-example.test/x.csv");
  auto window = notice(Refusal::NewWindow, "https://a.corp-example.test/report");

  EXPECT_EQ(pacing.offer(file), NoticePacing::Step::ShowNew);
  time.now += 1s;
  EXPECT_EQ(pacing.offer(file), NoticePacing::Step::Restart);
  EXPECT_EQ(pacing.offer(window), NoticePacing::Step::Drop);
  // Another file reads the same: the notice stays up (its button then acts on that file).
  EXPECT_EQ(pacing.offer(notice(Refusal::FileResponse, "https://a.corp-example.test/y.csv")),
            NoticePacing::Step::Restart);
  time.now += kNewNoticeInterval - 1s - 1ms;
  EXPECT_EQ(pacing.offer(window), NoticePacing::Step::Drop);
  time.now += 1ms;
  EXPECT_EQ(pacing.offer(window), NoticePacing::Step::ShowNew);
  EXPECT_EQ(pacing.offer(window), NoticePacing::Step::Restart);
}

// With no notice on screen, a refusal is told at once, however soon after the last notice it comes: the
// user who dismissed a file's notice and clicks the file again sees it again.
TEST(NoticePacing, WithNoNoticeOnScreenEveryRefusalIsTold) {
  auto file = notice(Refusal::FileResponse, "https://a.corp-example.test/x.csv");
  auto other_file = notice(Refusal::FileResponse, "https://a.corp-example.test/y.csv");
  auto print = notice(Refusal::Print, "https://a.corp-example.test/");
  struct Case {
    const char* name;
    Notice first;
    Notice then;
  };
  for (const Case& c : {Case{"the same file", file, file}, Case{"another file", file, other_file},
                        Case{"something else", file, print}}) {
    SCOPED_TRACE(c.name);
    FakeClock time;
    NoticePacing pacing(time.clock());
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(pacing.offer(round % 2 ? c.then : c.first), NoticePacing::Step::ShowNew);
      time.now += 100ms;
      pacing.closed();  // dismissed
    }
    // Still on screen: something else waits for the interval, as ever.
    EXPECT_EQ(pacing.offer(c.first), NoticePacing::Step::ShowNew);
    if (c.then.content != c.first.content) {
      EXPECT_EQ(pacing.offer(c.then), NoticePacing::Step::Drop);
    }
  }
}

TEST(NoticePacing, TheAnswerToAClickIsNotHeldBack) {
  FakeClock time;
  NoticePacing pacing(time.clock());
  EXPECT_EQ(pacing.offer(notice(Refusal::Print, "https://a.corp-example.test/")),
            NoticePacing::Step::ShowNew);
  auto failed = notice(Refusal::LaunchFailed, "https://a.corp-example.test/");
  EXPECT_EQ(pacing.offer(failed), NoticePacing::Step::Drop);
  EXPECT_EQ(pacing.offer(failed, true), NoticePacing::Step::ShowNew);
}

TEST(NoticePacing, ALoopOfRefusalsShowsOneNoticePerInterval) {
  FakeClock time;
  NoticePacing pacing(time.clock());
  int shown = 0;
  for (int i = 0; i < 1000; ++i) {
    // Notices that read differently (a new window, printing) defeat the repeat rule; only the interval
    // holds them back.
    Refusal refusal = i % 2 ? Refusal::NewWindow : Refusal::Print;
    std::string address = "https://a.corp-example.test/" + std::to_string(i);
    if (pacing.offer(notice(refusal, address.c_str())) == NoticePacing::Step::ShowNew)
      ++shown;
    time.now += 10ms;
  }
  EXPECT_EQ(shown, 4);  // at 0 s, 3 s, 6 s and 9 s of the 10 s
}

// A window's notices end to end in the core: what is shown, and what a click does.
struct Recorder {
  std::vector<NoticeContent> shown;
  std::vector<std::chrono::milliseconds> durations;
  std::function<void()> button;
  std::function<void()> closed;
  std::vector<std::string> opened;
  std::vector<std::string> loaded;
  std::vector<std::string> copied;
  bool open_fails = false;
};

std::shared_ptr<RefusalNotices> make_notices(Recorder& r, FakeClock& time) {
  auto notices =
      std::make_shared<RefusalNotices>("corp-example.test", std::vector<std::string>{}, time.clock());
  std::weak_ptr<RefusalNotices> weak = notices;
  notices->set_outlet(NoticeOutlet{[&r](const NoticeContent& content, std::chrono::milliseconds duration,
                                        std::function<void()> on_button, std::function<void()> on_closed) {
                                     r.durations.push_back(duration);
                                     r.shown.push_back(content);
                                     r.button = std::move(on_button);
                                     r.closed = std::move(on_closed);
                                   },
                                   [&r, weak](std::string address) -> Result<void> {
                                     r.opened.push_back(address);
                                     if (!r.open_fails)
                                       return {};
                                     if (auto n = weak.lock())
                                       n->on_launch_failed(address);
                                     return make_error("Launch", "failed");
                                   },
                                   [&r](std::string address) { r.loaded.push_back(std::move(address)); },
                                   [&r](std::string text) { r.copied.push_back(std::move(text)); },
                                   [] { return std::string("https://d.corp-example.test/shown"); }});
  return notices;
}

// As a backend does on a click of the action button: closed first, then the action.
void click(Recorder& r) {
  auto button = r.button;
  auto closed = r.closed;
  closed();
  button();
}

TEST(RefusalNotices, RefusalsAreShownForTheNoticeDuration) {
  Recorder r;
  FakeClock time;
  auto notices = make_notices(r, time);
  notices->refused(Refusal::Print, "https://d.corp-example.test/");
  time.now += kNewNoticeInterval;
  notices->refused(Refusal::NewWindow, "https://d.corp-example.test/r");
  EXPECT_EQ(r.durations, (std::vector<std::chrono::milliseconds>{kNoticeDuration, kNoticeDuration}));
}

TEST(RefusalNotices, WhatTheSystemKeepsFromTheUserIsToldAtOnceAndPacesTheRefusalsAfterIt) {
  Recorder r;
  FakeClock time;
  auto notices = make_notices(r, time);
  ScreenReaderNotice screen_reader(false, "https://dashboard.corp-example.test/");
  auto notice = screen_reader.screen_reader(true);
  ASSERT_TRUE(notice);
  // A refusal's notice has just been shown: the interval that holds back a new refusal does not hold
  // back this one.
  notices->refused(Refusal::Print, "https://d.corp-example.test/");
  time.now += 100ms;
  notices->inform(*notice, kUntilClosed);
  ASSERT_EQ(r.shown.size(), 2u);
  EXPECT_EQ(r.shown[1].message, kScreenReaderNoticeText);
  EXPECT_EQ(r.durations[1], kUntilClosed);
  // It is on screen now, as any notice: a refusal within the interval does not replace it.
  time.now += 1s;
  notices->refused(Refusal::NewWindow, "https://d.corp-example.test/r");
  EXPECT_EQ(r.shown.size(), 2u);
  click(r);
  EXPECT_EQ(r.opened, std::vector<std::string>{"https://dashboard.corp-example.test/"});
  notices->refused(Refusal::NewWindow, "https://d.corp-example.test/r");
  EXPECT_EQ(r.shown.size(), 3u);
}

TEST(ScreenReaderNotice, ToldOnceTheFirstTimeAScreenReaderIsOnWherePagesAreOutOfItsReach) {
  struct Case {
    bool pages_reachable;
    std::vector<bool> screen_reader;  // what the system reports, in order
    int told_at;                      // the index of the report that brings the notice, or -1
  };
  for (const Case& c : {
           Case{false, {true}, 0},
           Case{false, {false, true}, 1},              // started after the window
           Case{false, {true, false, true, true}, 0},  // once a run, however often it is switched
           Case{false, {false, false}, -1},
           Case{true, {true}, -1},  // screen readers read the page: nothing to tell
           Case{true, {false, true, false, true}, -1},
       }) {
    ScreenReaderNotice screen_reader(c.pages_reachable, "https://dashboard.corp-example.test/");
    EXPECT_EQ(screen_reader.needed(), !c.pages_reachable);
    int told_at = -1;
    for (std::size_t i = 0; i < c.screen_reader.size(); ++i) {
      auto notice = screen_reader.screen_reader(c.screen_reader[i]);
      if (!notice)
        continue;
      EXPECT_EQ(told_at, -1) << "told twice";
      told_at = static_cast<int>(i);
      EXPECT_FALSE(notice->refusal);
      EXPECT_EQ(notice->content,
                (NoticeContent{std::string(kScreenReaderNoticeText), "", std::string(kOpenInBrowserLabel)}));
      EXPECT_EQ(notice->action, NoticeAction::OpenInBrowser);
      EXPECT_EQ(notice->address, "https://dashboard.corp-example.test/");
    }
    EXPECT_EQ(told_at, c.told_at);
  }
}

TEST(RefusalNotices, NothingActsUntilTheButtonIsClicked) {
  using RecordedList = std::vector<std::string> Recorder::*;
  struct Case {
    Refusal refusal;
    const char* address;
    RecordedList acted;
  };
  for (const Case& c : {Case{Refusal::FileResponse, "https://d.corp-example.test/x.csv", &Recorder::opened},
                        Case{Refusal::Print, "https://d.corp-example.test/", &Recorder::opened},
                        Case{Refusal::NewWindow, "https://d.corp-example.test/r", &Recorder::loaded},
                        Case{Refusal::LaunchFailed, "https://o.example/", &Recorder::copied}}) {
    Recorder r;
    FakeClock time;
    auto notices = make_notices(r, time);
    notices->refused(c.refusal, c.address);
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_TRUE(r.opened.empty() && r.loaded.empty() && r.copied.empty());
    click(r);
    EXPECT_EQ(r.*c.acted, std::vector<std::string>{c.address});
    EXPECT_EQ(r.opened.size() + r.loaded.size() + r.copied.size(), 1u);
  }
}

TEST(RefusalNotices, AFailedOpenFromTheButtonIsToldAtOnce) {
  Recorder r;
  FakeClock time;
  auto notices = make_notices(r, time);
  r.open_fails = true;
  notices->refused(Refusal::FileResponse, "https://d.corp-example.test/x.csv");
  time.now += 1s;
  click(r);
  ASSERT_EQ(r.shown.size(), 2u);
  EXPECT_EQ(r.shown[1].message, kLaunchFailedNoticeText);
  EXPECT_EQ(r.shown[1].detail, "d.corp-example.test");
  click(r);
  EXPECT_EQ(r.copied, std::vector<std::string>{"https://d.corp-example.test/x.csv"});
}

TEST(RefusalNotices, AFailedOpenFromTheButtonIsToldWhenTheLauncherEnds) {
  // The launcher runs on; its failure arrives after the button's click has returned, within the interval
  // that holds back new notices, and still answers that click. Another address's failure then waits for
  // the interval while that notice is up, and is told at once once it is gone.
  Recorder r;
  FakeClock time;
  auto notices = make_notices(r, time);
  notices->refused(Refusal::FileResponse, "https://d.corp-example.test/x.csv");
  time.now += 1s;
  click(r);
  time.now += 1s;
  notices->on_launch_failed("https://d.corp-example.test/x.csv");
  ASSERT_EQ(r.shown.size(), 2u);
  EXPECT_EQ(r.shown[1].message, kLaunchFailedNoticeText);
  notices->on_launch_failed("https://o.example/");
  EXPECT_EQ(r.shown.size(), 2u);
  r.closed();
  notices->on_launch_failed("https://o.example/");
  ASSERT_EQ(r.shown.size(), 3u);
  EXPECT_EQ(r.shown[2].detail, "o.example");
}

TEST(RefusalNotices, APrintWithoutAnAddressRefersToThePageShown) {
  Recorder r;
  FakeClock time;
  auto notices = make_notices(r, time);
  notices->refused(Refusal::Print, {});
  ASSERT_EQ(r.shown.size(), 1u);
  EXPECT_EQ(r.shown[0].message, kPrintNoticeText);
  click(r);
  EXPECT_EQ(r.opened, std::vector<std::string>{"https://d.corp-example.test/shown"});
}

TEST(RefusalNotices, ARepeatShowsTheSameNoticeAgainAndALateCloseOfAReplacedOneIsIgnored) {
  Recorder r;
  FakeClock time;
  auto notices = make_notices(r, time);
  notices->refused(Refusal::NewWindow, "https://d.corp-example.test/r");
  auto first_closed = r.closed;
  notices->refused(Refusal::NewWindow, "https://d.corp-example.test/r");
  EXPECT_EQ(r.shown.size(), 2u);  // shown again: the backend restarts its timer
  EXPECT_EQ(r.shown[0], r.shown[1]);
  first_closed();  // the replaced notice's close: the shown one still counts as on screen
  notices->refused(Refusal::NewWindow, "https://d.corp-example.test/r");
  EXPECT_EQ(r.shown.size(), 3u);
  // No notice for a new window the policy would hand to the browser anyway.
  time.now += kNewNoticeInterval;
  notices->refused(Refusal::NewWindow, "https://elsewhere.example/");
  EXPECT_EQ(r.shown.size(), 3u);
}

TEST(RefusalNotices, TheButtonOfAFileNoticeActsOnTheLatestFile) {
  Recorder r;
  FakeClock time;
  auto notices = make_notices(r, time);
  notices->refused(Refusal::FileResponse, "https://d.corp-example.test/x.csv");
  time.now += 500ms;
  notices->refused(Refusal::FileResponse, "https://d.corp-example.test/y.csv");
  ASSERT_EQ(r.shown.size(), 2u);
  EXPECT_EQ(r.shown[0], r.shown[1]);  // the same notice, its timer restarted
  click(r);
  EXPECT_EQ(r.opened, std::vector<std::string>{"https://d.corp-example.test/y.csv"});
}

TEST(RefusalNotices, AClickAfterTheWindowWentAwayDoesNothing) {
  Recorder r;
  FakeClock time;
  auto notices = make_notices(r, time);
  notices->refused(Refusal::Print, "https://d.corp-example.test/");
  notices.reset();
  click(r);
  EXPECT_TRUE(r.opened.empty());
}

struct LanguageCase {
  std::vector<std::string> locale;
  std::vector<std::string> expected;
};

TEST(SpellingLanguages, TheLocalesDictionariesInOrderWithAFallback) {
  for (const auto& c : std::vector<LanguageCase>{
           {{"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, {"de_DE", "de"}},
           {{"pt_BR.utf8@euro", "en_GB:fr"}, {"pt_BR"}},
           {{"sr_RS@latin", "sr"}, {"sr_RS", "sr"}},
           {{"C.UTF-8", "C", "POSIX"}, {"en_US"}},
           {{}, {"en_US"}},
           {{"../../etc", "EN", "e", "en_us"}, {"en_US"}},
       }) {
    EXPECT_EQ(spelling_languages(c.locale), c.expected);
  }
}

}  // namespace
}  // namespace vantrel
