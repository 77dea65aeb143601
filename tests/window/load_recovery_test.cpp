/*
 * Checks how LoadRecovery answers a failed page load: whether there is an error page at all, which
 * address it retries and after what delay, and what unreachable_page_html writes on that page. The
 * fixture's clock moves only when a test moves it, so delays are compared exactly and nothing
 * sleeps. Failures, retry starts, network changes and shown pages are reported by hand to one
 * recovery object, which remembers earlier ones. The steps inside a test therefore depend on their
 * order.
 */
#include "window/load_recovery.hpp"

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
  // Declared before recovery, so it is set before the clock lambda could first read it. The lambda
  // reads it through this, so every change to it is seen at once.
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + seconds(1000);
  LoadRecovery recovery{LoadSources{kDomain, {".login.example.test"}, kDashboard}, [this] { return now; }};

  // A retry that starts now and fails `after` later; returns the delay before the next one.
  milliseconds retry_and_fail(milliseconds after = milliseconds(50)) {
    // The start is reported before the clock moves, because the one-second spacing after a network
    // change counts from the start of the retry, not from its failure.
    recovery.on_retry_started();
    now += after;
    auto page = recovery.on_load_failed(LoadErrorKind::ConnectionRefused, kDashboard);
    EXPECT_TRUE(page);
    // No expected delay is negative, so a missing page also fails the caller's comparison instead
    // of being dereferenced.
    return page ? page->retry_in : milliseconds(-1);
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
    // The first pass waits out the two seconds of the failure above, later ones the delay just
    // returned, so each retry starts when it is due.
    now += delays.empty() ? seconds(2) : delays.back();
    delays.push_back(retry_and_fail());
  }
  // The doubling would go from 16 to 32 seconds; the limit cuts that to 30, where it stays.
  EXPECT_EQ(delays, (std::vector<milliseconds>{seconds(4), seconds(8), seconds(16), seconds(30), seconds(30),
                                               seconds(30)}));

  recovery.on_page_shown();
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::TimedOut, kDashboard)->retry_in, seconds(2));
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
  // Now 300 + 400 = 700 ms since the retry started, which leaves 300 ms of the second. Five
  // seconds later the spacing is used up and the wait is zero, not negative.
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
  recovery.on_retry_started();
  now += milliseconds(200);
  EXPECT_EQ(recovery.on_network_changed(), std::nullopt);  // the retry under way may still succeed
  now += milliseconds(100);
  // Without the network change this failure would wait 8 seconds. Instead it waits for the rest of
  // the second since the retry started: 1000 - (200 + 100) = 700 ms.
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Offline, kDashboard)->retry_in, milliseconds(700));
  // Only that once: the failure after the next retry doubles again.
  now += milliseconds(700);
  // 16 seconds and not 8: the shortened wait still used up its step in the doubling.
  EXPECT_EQ(retry_and_fail(), seconds(16));
}

TEST_F(LoadRecoveryTest, AFailedSignInPageIsTriedAgainFromTheDashboard) {
  auto page = recovery.on_load_failed(LoadErrorKind::NameNotResolved,
                                      "https://id.login.example.test/authorize?state=one-off");
  ASSERT_TRUE(page);
  // The page names the address that failed, but both its timer and its link lead to the dashboard.
  EXPECT_EQ(page->failed_url, "https://id.login.example.test/authorize?state=one-off");
  EXPECT_EQ(page->retry_url, kDashboard);
  EXPECT_NE(page->html.find("id.login.example.test \u00b7 name not found"), std::string::npos);
  EXPECT_NE(page->html.find(std::string("href=\"") + kDashboard + "\">Try again"), std::string::npos);
  // Plain http on a sign-in host never loads in the window, so it never fails there.
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Offline, "http://id.login.example.test/"), std::nullopt);
}

TEST_F(LoadRecoveryTest, CancelledLoadsAndOutsideAddressesAreNotFailures) {
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Cancelled, kDashboard), std::nullopt);
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Offline, "https://outside.example.test/"), std::nullopt);
  EXPECT_EQ(recovery.on_load_failed(LoadErrorKind::Offline, "not a url"), std::nullopt);
  // Ends with the letters of the domain but has no dot before them, so it is a different host and
  // not a subdomain.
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
    // Two opening braces left in the page would mean a placeholder that was not filled in.
    EXPECT_EQ(html.find("{{"), std::string::npos);
    // The page runs no script and allows none.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
  }
}

}  // namespace
}  // namespace vantrel
