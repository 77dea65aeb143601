#include "window/recovery/load_recovery.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kDomain = "corp-example.test";
constexpr const char* kDashboard = "https://dashboard.corp-example.test/";

class LoadRecoveryTest : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + seconds(1000);
  LoadRecovery recovery{LoadSources{kDomain, {".login.example.test"}, kDashboard}, [this] { return now; }};

  // A retry that starts now and fails `after` later; returns the delay before the next one.
  milliseconds retry_and_fail(milliseconds after = milliseconds(50)) {
    recovery.on_retry_started("");
    now += after;
    auto page = recovery.on_load_failed(LoadErrorKind::ConnectionRefused, kDashboard);
    EXPECT_TRUE(page);
    return page && page->retry_in ? *page->retry_in : milliseconds(-1);
  }
};

TEST_F(LoadRecoveryTest, RetriesDoubleFromTwoSecondsToThirtyAndStartOverOnceAPageArrives) {
  auto first = recovery.on_load_failed(LoadErrorKind::Offline, kDashboard);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->retry_in, seconds(2));
  EXPECT_EQ(first->retry_url, kDashboard);
  EXPECT_EQ(first->failed_url, kDashboard);
  std::vector<milliseconds> delays;
  for (int i = 0; i < 6; ++i) {
    now += delays.empty() ? seconds(2) : delays.back();
    delays.push_back(retry_and_fail());
  }
  EXPECT_EQ(delays, (std::vector<milliseconds>{seconds(4), seconds(8), seconds(16), seconds(30), seconds(30),
                                               seconds(30)}));

  recovery.on_page_shown();
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::TimedOut, kDashboard)->retry_in, seconds(2));
}

// What the built-in page says and offers, and how it waits, for each kind of failed address. `after` is
// what came before the failure: nothing (the window's first load), or a dashboard page that was shown.
TEST(LoadRecoveryPages, TheDashboardAndOtherPagesAreToldApart) {
  const std::string long_label(255, 'c');
  const std::string long_name = std::string(60, 'a') + "." + std::string(60, 'b') + "." +
                                std::string(60, 'c') + "." + std::string(60, 'd') + ".corp-example.test";
  struct Case {
    const char* name;
    bool page_shown_before;
    LoadErrorKind kind;
    std::string url;
    bool dashboard;
    std::optional<milliseconds> retry_in;
  };
  const Case cases[] = {
      {"start address", true, LoadErrorKind::NameNotResolved, kDashboard, true, seconds(2)},
      {"start address with a fragment", true, LoadErrorKind::TimedOut, std::string(kDashboard) + "#inbox",
       true, seconds(2)},
      {"sign-in page", true, LoadErrorKind::Offline, "https://id.login.example.test/authorize", true,
       seconds(2)},
      {"first load redirected in the domain", false, LoadErrorKind::ConnectionRefused,
       "https://app.corp-example.test/home", true, seconds(2)},
      {"other page of the start host", true, LoadErrorKind::ConnectionRefused,
       "https://dashboard.corp-example.test/reports", false, seconds(2)},
      {"other host, name not found", true, LoadErrorKind::NameNotResolved,
       "https://retired.corp-example.test/", false, seconds(2)},
      {"other host while offline", true, LoadErrorKind::Offline, "https://retired.corp-example.test/", false,
       seconds(2)},
      {"label longer than 63 bytes", true, LoadErrorKind::NameNotResolved,
       "https://" + long_label + ".corp-example.test/", false, std::nullopt},
      {"name longer than 253 bytes", true, LoadErrorKind::NameNotResolved, "https://" + long_name + "/",
       false, std::nullopt},
      // A name that cannot exist fails again whatever the engine said failed: the page promises no retry.
      {"long label, timed out", true, LoadErrorKind::TimedOut,
       "https://" + long_label + ".corp-example.test/", false, std::nullopt},
      {"long name, certificate not trusted", true, LoadErrorKind::UntrustedCertificate,
       "https://" + long_name + "/", false, std::nullopt},
      {"long name, other failure", true, LoadErrorKind::Other, "https://" + long_name + "/", false,
       std::nullopt},
      {"long name while offline", true, LoadErrorKind::Offline, "https://" + long_name + "/", false,
       std::nullopt},
      {"long name on the first load", false, LoadErrorKind::Tls, "https://" + long_name + "/", true,
       std::nullopt},
      {"long name on the start host's path", true, LoadErrorKind::ConnectionRefused,
       std::string(kDashboard) + long_name, false, seconds(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadRecovery recovery{LoadSources{kDomain, {".login.example.test"}, kDashboard}};
    if (c.page_shown_before)
      recovery.on_page_shown();
    auto page = recovery.on_load_failed(c.kind, c.url);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->dashboard, c.dashboard);
    EXPECT_EQ(page->retry_in, c.retry_in);
    EXPECT_EQ(recovery.waits(), c.retry_in.has_value());
    const std::string& html = page->html;
    EXPECT_EQ(html.find("Your organisation&#39;s dashboard cannot be reached because") != std::string::npos,
              c.dashboard);
    EXPECT_EQ(html.find("This page cannot be reached because") != std::string::npos, !c.dashboard);
    EXPECT_EQ(html.find(std::string("<a class=\"button secondary\" href=\"") + kDashboard +
                        "\">Back to the Dashboard</a>") != std::string::npos,
              !c.dashboard);
    EXPECT_NE(html.find("\">Try again</a>"), std::string::npos);
    EXPECT_EQ(html.find("trying again by itself") != std::string::npos, c.retry_in.has_value());
    EXPECT_EQ(html.find("{{"), std::string::npos);
  }
}

// Pages of another host of the domain are retried by themselves a few times, then only by "Try again";
// the dashboard's own server and a computer that is offline are waited for without limit.
TEST_F(LoadRecoveryTest, HowLongAPageIsRetriedByItself) {
  using Delays = std::vector<std::optional<milliseconds>>;
  struct Case {
    const char* url;
    LoadErrorKind kind;
    Delays delays;
  };
  const Delays stops{seconds(2), seconds(4), seconds(8), std::nullopt, std::nullopt};
  const Delays goes_on{seconds(2), seconds(4), seconds(8), seconds(16), seconds(30)};
  const Delays never(5, std::nullopt);
  const std::string long_name = "https://" + std::string(250, 'c') + ".corp-example.test/";
  for (const Case& c : {
           Case{"https://retired.corp-example.test/", LoadErrorKind::NameNotResolved, stops},
           Case{"https://app.corp-example.test/x", LoadErrorKind::ConnectionRefused, stops},
           Case{"https://dashboard.corp-example.test/reports", LoadErrorKind::ConnectionRefused, goes_on},
           Case{"https://retired.corp-example.test/", LoadErrorKind::Offline, goes_on},
           Case{kDashboard, LoadErrorKind::NameNotResolved, goes_on},
           Case{long_name.c_str(), LoadErrorKind::NameNotResolved, never},
           Case{long_name.c_str(), LoadErrorKind::Offline, never},
           Case{long_name.c_str(), LoadErrorKind::UntrustedCertificate, never},
       }) {
    SCOPED_TRACE(c.url);
    LoadRecovery r{LoadSources{kDomain, {}, kDashboard}, [this] { return now; }};
    r.on_page_shown();
    Delays delays;
    std::optional<UnreachablePage> page;
    for (std::size_t i = 0; i < c.delays.size(); ++i) {
      if (i > 0)
        r.on_retry_started("");  // by itself, or by "Try again" once it stopped
      page = r.on_load_failed(c.kind, c.url);
      ASSERT_TRUE(page);
      delays.push_back(page->retry_in);
    }
    EXPECT_EQ(delays, c.delays);
    bool stopped = !c.delays.back();
    EXPECT_EQ(r.waits(), !stopped);
    EXPECT_EQ(page->html.find("trying again by itself") == std::string::npos, stopped);
    if (stopped) {
      EXPECT_EQ(r.on_network_changed(), std::nullopt);  // a network change brings nothing either
      // Leaving the page (a new load) starts the count over.
      r.on_left();
      EXPECT_EQ(r.on_load_failed(c.kind, c.url)->retry_in, c.delays.front());
    }
  }
}

// Every way of leaving the built-in page ends its wait, whatever the wait was doing; a page that arrives
// does the same. Afterwards nothing is due, a network change brings nothing, and the next failure starts
// the pacing over.
TEST_F(LoadRecoveryTest, LeavingTheBuiltInPageEndsItsWait) {
  enum class Before { Waiting, Retrying, Stopped };
  for (Before before : {Before::Waiting, Before::Retrying, Before::Stopped}) {
    for (bool page_arrives : {false, true}) {
      SCOPED_TRACE(testing::Message() << "before " << static_cast<int>(before) << ", page " << page_arrives);
      LoadRecovery r{LoadSources{kDomain, {}, kDashboard}, [this] { return now; }};
      r.on_page_shown();
      ASSERT_TRUE(r.on_load_failed(LoadErrorKind::ConnectionRefused, "https://x.corp-example.test/"));
      ASSERT_TRUE(r.on_load_failed(LoadErrorKind::ConnectionRefused, "https://x.corp-example.test/"));
      if (before != Before::Waiting)
        r.on_retry_started("");
      if (before == Before::Stopped) {
        EXPECT_EQ(r.on_load_failed(LoadErrorKind::Cancelled, "https://x.corp-example.test/"), std::nullopt);
      }
      EXPECT_EQ(r.waits(), before != Before::Stopped);

      if (page_arrives)
        r.on_page_shown();
      else
        r.on_left();
      EXPECT_FALSE(r.waits());
      EXPECT_EQ(r.on_network_changed(), std::nullopt);
      EXPECT_FALSE(r.goes_back_instead(kDashboard, true));
      // A retry that was on its way and is then cancelled by the navigation that left changes nothing.
      EXPECT_EQ(r.on_load_failed(LoadErrorKind::Cancelled, "https://x.corp-example.test/"), std::nullopt);
      EXPECT_FALSE(r.waits());
      EXPECT_EQ(r.on_load_failed(LoadErrorKind::ConnectionRefused, "https://x.corp-example.test/")->retry_in,
                seconds(2));
    }
  }
}

// A retry that ends cancelled (an attachment, a refused redirect, an empty answer) would meet the same
// answer again: the waiting stops, the page and its "Try again" stay. A cancelled load that is not a retry
// changes nothing.
TEST_F(LoadRecoveryTest, ARetryEndingCancelledStopsTheWaitingInsteadOfStalling) {
  ASSERT_TRUE(recovery.on_load_failed(LoadErrorKind::Offline, kDashboard));
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Cancelled, kDashboard), std::nullopt);
  EXPECT_TRUE(recovery.waits());  // not the retry: the timer still runs
  now += seconds(2);
  recovery.on_retry_started("");
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Cancelled, kDashboard), std::nullopt);
  EXPECT_FALSE(recovery.waits());
  EXPECT_EQ(recovery.on_network_changed(), std::nullopt);
  // "Try again" then fails properly: the pacing goes on from where it was.
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Offline, kDashboard)->retry_in, seconds(4));
  EXPECT_TRUE(recovery.waits());
}

TEST_F(LoadRecoveryTest, BackToTheDashboardGoesBackInHistoryWhenThereIsAnEntry) {
  const char* dead = "https://retired.corp-example.test/";
  struct Case {
    const char* name;
    const char* failed;
    const char* target;
    bool history;
    bool leave_first;
    bool goes_back;
  };
  for (const Case& c : {
           Case{"back action with history", dead, kDashboard, true, false, true},
           Case{"back action, no history: the link loads the start address", dead, kDashboard, false, false,
                false},
           Case{"another target", dead, "https://dashboard.corp-example.test/other", true, false, false},
           Case{"the dashboard's own page has no back action", kDashboard, kDashboard, true, false, false},
           Case{"after the page was left", dead, kDashboard, true, true, false},
       }) {
    SCOPED_TRACE(c.name);
    LoadRecovery r{LoadSources{kDomain, {}, kDashboard}};
    r.on_page_shown();
    ASSERT_TRUE(r.on_load_failed(LoadErrorKind::NameNotResolved, c.failed));
    if (c.leave_first)
      r.on_left();
    EXPECT_EQ(r.goes_back_instead(c.target, c.history), c.goes_back);
  }
}

TEST(HostNameCanExist, LabelAndNameLimits) {
  struct Case {
    std::string host;
    bool can_exist;
  };
  const std::string label63(63, 'a');
  const std::string name253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  for (const Case& c :
       {Case{"dashboard.corp-example.test", true}, Case{"dashboard.corp-example.test.", true},
        Case{label63 + ".corp-example.test", true}, Case{label63 + "a.corp-example.test", false},
        Case{name253, true}, Case{name253 + "b", false}, Case{name253 + ".", true},
        Case{"a..corp-example.test", false}, Case{"", false}, Case{".", false}}) {
    EXPECT_EQ(host_name_can_exist(c.host), c.can_exist) << c.host.size() << " " << c.host.substr(0, 80);
  }
}

TEST(UnreachablePage, AnotherPageWithoutBackAction) {
  std::string html = unreachable_page_html(LoadErrorKind::NameNotResolved, "https://a.corp-example.test/",
                                           "https://a.corp-example.test/", PageWording{false, false, ""});
  EXPECT_EQ(html.find("Back to the Dashboard"), std::string::npos);
  EXPECT_NE(html.find("<title>Page unavailable</title>"), std::string::npos);
}

TEST_F(LoadRecoveryTest, NetworkChangeBringsAWaitingRetryForwardButKeepsItsSpacing) {
  // No failure: a network change does nothing (no timer while the dashboard is shown).
  EXPECT_EQ(recovery.on_network_changed(), std::nullopt);

  ASSERT_TRUE(recovery.on_load_failed(LoadErrorKind::Offline, kDashboard));
  EXPECT_EQ(recovery.on_network_changed(), milliseconds(0));  // no retry yet: at once
  now += seconds(2);
  EXPECT_EQ(retry_and_fail(milliseconds(300)), seconds(4));
  // A burst of changes right after a retry: the next one waits until a second after it started.
  EXPECT_EQ(recovery.on_network_changed(), milliseconds(700));
  now += milliseconds(400);
  EXPECT_EQ(recovery.on_network_changed(), milliseconds(300));
  now += seconds(5);
  EXPECT_EQ(recovery.on_network_changed(), milliseconds(0));
}

TEST_F(LoadRecoveryTest, NetworkChangeDuringARetryRepeatsItSoonIfItFails) {
  ASSERT_TRUE(recovery.on_load_failed(LoadErrorKind::Offline, kDashboard));
  now += seconds(2);
  EXPECT_EQ(retry_and_fail(), seconds(4));
  now += seconds(4);
  recovery.on_retry_started("");
  now += milliseconds(200);
  EXPECT_EQ(recovery.on_network_changed(), std::nullopt);  // the retry under way may still succeed
  now += milliseconds(100);
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Offline, kDashboard)->retry_in, milliseconds(700));
  // Only that once: the failure after the next retry doubles again.
  now += milliseconds(700);
  EXPECT_EQ(retry_and_fail(), seconds(16));
}

TEST_F(LoadRecoveryTest, AFailedSignInPageIsTriedAgainFromTheDashboard) {
  auto page = recovery.on_load_failed(LoadErrorKind::NameNotResolved,
                                      "https://id.login.example.test/authorize?state=one-off");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->failed_url, "https://id.login.example.test/authorize?state=one-off");
  EXPECT_EQ(page->retry_url, kDashboard);
  EXPECT_NE(page->html.find("id.login.example.test \u00b7 name not found"), std::string::npos);
  EXPECT_NE(page->html.find(std::string("href=\"") + kDashboard + "\">Try again"), std::string::npos);
  // Plain http on a sign-in host never loads in the window, so it never fails there.
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Offline, "http://id.login.example.test/"), std::nullopt);
}

// A retry reloads the built-in page's own history entry where that entry stands at the address to load
// again, so that failing again adds no entry to go back through; anything else is a new load.
TEST_F(LoadRecoveryTest, ARetryReloadsTheBuiltInPagesEntryOnlyWhereItStandsAtTheAddressToLoad) {
  using How = RetryLoad::How;
  const std::string page = "https://app.corp-example.test/reports?week=2";
  const std::string sign_in = "https://id.login.example.test/authorize?state=one-off";
  struct Case {
    const char* name;
    std::string failed;
    std::string shown;
    RetryLoad expected;
  };
  for (const Case& c : {
           Case{"the dashboard's built-in page", kDashboard, kDashboard, {How::kReload, kDashboard}},
           Case{"spelt otherwise by the engine",
                kDashboard,
                "https://DASHBOARD.corp-example.test",
                {How::kReload, kDashboard}},
           Case{"another page of the domain", page, page, {How::kReload, page}},
           Case{"the built-in page has not arrived", page, "", {How::kLoad, page}},
           Case{"the window still shows the page that linked there", page, kDashboard, {How::kLoad, page}},
           Case{"a sign-in page is tried again from the dashboard",
                sign_in,
                sign_in,
                {How::kLoad, kDashboard}},
       }) {
    SCOPED_TRACE(c.name);
    LoadRecovery r{LoadSources{kDomain, {".login.example.test"}, kDashboard}, [this] { return now; }};
    r.on_page_shown();
    ASSERT_TRUE(r.on_load_failed(LoadErrorKind::ConnectionRefused, c.failed));
    EXPECT_EQ(r.on_retry_started(c.shown), c.expected);
  }

  // The sign-in page's retry fails at the dashboard: from then on the dashboard's page is reloaded.
  ASSERT_TRUE(recovery.on_load_failed(LoadErrorKind::TimedOut, sign_in));
  EXPECT_EQ(recovery.on_retry_started(sign_in), (RetryLoad{How::kLoad, kDashboard}));
  ASSERT_TRUE(recovery.on_load_failed(LoadErrorKind::TimedOut, kDashboard));
  EXPECT_EQ(recovery.on_retry_started(kDashboard), (RetryLoad{How::kReload, kDashboard}));
}

TEST_F(LoadRecoveryTest, CancelledLoadsAndOutsideAddressesAreNotFailures) {
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Cancelled, kDashboard), std::nullopt);
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Offline, "https://outside.example.test/"), std::nullopt);
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Offline, "not a url"), std::nullopt);
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Offline, "https://notcorp-example.test/"), std::nullopt);
  // None of them counted: the first real failure still waits two seconds.
  EXPECT_EQ(recovery.on_network_changed(), std::nullopt);
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Tls, "https://app.corp-example.test/x?y=1")->retry_in,
            seconds(2));
}

TEST(UnreachablePage, SaysWhyInOneSentenceAndLinksBackToTheFailedAddress) {
  struct Case {
    LoadErrorKind kind;
    const char* why;
    const char* detail;
  };
  for (const Case& c :
       {Case{LoadErrorKind::Offline, "this computer is not connected to a network", "no network"},
        Case{LoadErrorKind::ConnectionRefused, "its server refused the connection", "connection refused"},
        Case{LoadErrorKind::Tls, "a secure connection to its server could not be made",
             "secure connection failed"},
        Case{LoadErrorKind::UntrustedCertificate, "its server&#39;s identity could not be verified",
             "certificate not trusted"},
        Case{LoadErrorKind::Other, "the connection to its server failed", "connection failed"}}) {
    std::string url = "https://dashboard.corp-example.test/a?b=1&c=\"2\"";
    std::string html = unreachable_page_html(c.kind, url, url);
    EXPECT_NE(html.find(std::string("dashboard cannot be reached because ") + c.why), std::string::npos)
        << html;
    EXPECT_NE(html.find(std::string("dashboard.corp-example.test \u00b7 ") + c.detail), std::string::npos);
    EXPECT_NE(
        html.find("href=\"https://dashboard.corp-example.test/a?b=1&amp;c=&quot;2&quot;\">Try again</a>"),
        std::string::npos);
    EXPECT_EQ(html.find("{{"), std::string::npos);
    // The page runs no script and allows none.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
  }
}

}  // namespace
}  // namespace vantrel
