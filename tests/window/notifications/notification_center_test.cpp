/*
 * Drives a NotificationCenter with the JSON messages that pages post and with the callbacks of the
 * system, and checks what reaches a recording outlet. The fixture attaches that outlet with an
 * empty permission store and lets the centre read a clock that tests move by hand, so rate and
 * badge limits trip at exact times without sleeping. Many tests first call grant(), then post
 * messages, then hand the ids found in the outlet back as system events. Two tests at the end use
 * PermissionStore on its own, once with a temporary file and once with damaged text.
 */
#include "window/notifications/notification_center.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "window/bridge/json_text.hpp"

namespace vantrel::window {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The config and message() share this value; a message with any other key is dropped without an
// answer.
constexpr char kKey[] = "test-key-1234";
constexpr char kDashboard[] = "https://dashboard.corp.example";

// Records what the centre asks of the system; permission questions wait for `answer`.
struct RecordingOutlet : NotificationOutlet {
  // Entries are copies and are not removed when a notification closes, so the size counts all
  // shows of a test. What is still open comes from open_count().
  std::vector<SystemNotification> shown;
  std::vector<std::uint64_t> withdrawn;
  std::vector<Badge> badges;
  std::vector<std::string> delivered;
  // Only the delay is noted and no timer runs: a test has to move `now` and call on_wake() itself.
  std::vector<std::chrono::milliseconds> wakes;
  // The callbacks are kept uncalled, so a test can act while a question is pending and settle it
  // later with true or false.
  std::vector<std::function<void(bool)>> asks;
  int script_changes = 0;

  void show(const SystemNotification& n) override { shown.push_back(n); }
  void withdraw(std::uint64_t id) override { withdrawn.push_back(id); }
  void ask_permission(std::function<void(bool)> answer) override { asks.push_back(std::move(answer)); }
  void show_badge(const Badge& badge) override { badges.push_back(badge); }
  void deliver(const std::string& message) override { delivered.push_back(message); }
  void wake_after(std::chrono::milliseconds delay) override { wakes.push_back(delay); }
  void script_changed() override { ++script_changes; }
};

// `extra` goes in unquoted after the type, so it must start with a comma and be valid JSON:
// `,"id":3` gives `"type":"close","id":3}`. The other arguments pass through json_quote().
std::string message(const std::string& type, const std::string& extra = "", const std::string& doc = "doc1",
                    const std::string& origin = kDashboard, const std::string& key = kKey) {
  return "{\"key\":" + json_quote(key) + ",\"doc\":" + json_quote(doc) + ",\"origin\":" + json_quote(origin) +
         ",\"type\":" + json_quote(type) + extra + "}";
}

// `id` is the page's own number. The system side has its own id, which tests read from
// outlet.shown instead of assuming that both are equal.
std::string show(std::uint32_t id, const std::string& title, const std::string& more = "") {
  return message("show", ",\"id\":" + std::to_string(id) + ",\"title\":" + json_quote(title) + more);
}

// Compared as a whole string, so the order of the fields matters. Nothing is escaped here, so
// arguments must not hold quotes or backslashes.
std::string event(std::uint32_t id, const std::string& name, const std::string& doc = "doc1") {
  return "{\"type\":\"event\",\"doc\":\"" + doc + "\",\"id\":" + std::to_string(id) + ",\"event\":\"" + name +
         "\"}";
}

// The reply names an origin and no document or request, so two waiting requests from one origin
// get identical replies.
std::string permission(const std::string& state, const std::string& origin = kDashboard) {
  return "{\"type\":\"permission\",\"origin\":\"" + origin + "\",\"state\":\"" + state + "\"}";
}

// A sender as an engine reports it when it knows both frame and origin; view_origin keeps its
// default.
NotificationSender engine_sender(const std::string& origin = kDashboard, bool main_frame = true) {
  NotificationSender sender;
  sender.main_frame = main_frame;
  sender.origin = origin;
  return sender;
}

// `center` is declared last and so destroyed first, while the outlet, the lines and the clock
// value that it reaches through pointers and captured `this` still exist. Keep that order when
// adding members.
class NotificationCenterTest : public ::testing::Test {
 protected:
  // The default argument gives TEST_F the default constructor it needs, and the parameter lets a
  // derived fixture build the centre with another setting.
  explicit NotificationCenterTest(NotificationSetting setting = NotificationSetting::kAsk) {
    NotificationConfig config;
    config.setting = setting;
    config.allowed_domain = "corp.example";
    config.sign_in_hosts = {"login.idp.example"};
    config.dashboard_origin = kDashboard;
    config.key = kKey;
    // Reads `now` at each call, so a test that changes the member moves the centre's time at once.
    config.clock = [this] { return now; };
    config.diagnostics = [this](std::string_view line) { lines.emplace_back(line); };
    center = std::make_unique<NotificationCenter>(std::move(config));
    center->attach(&outlet, PermissionStore());
  }

  void post(const std::string& text, const NotificationSender& sender = engine_sender()) {
    center->on_message(text, sender);
  }

  // Goes through the real request and answer instead of filling the store, then empties `asks` and
  // `delivered` so that later checks start from nothing. script_changes keeps its count. A failed
  // ASSERT here leaves only this helper, not the calling test.
  void grant() {
    post(message("permission"));
    ASSERT_EQ(outlet.asks.size(), 1u);
    outlet.asks.front()(true);
    outlet.asks.clear();
    outlet.delivered.clear();
  }

  PacingClock::time_point now{std::chrono::seconds(100)};
  RecordingOutlet outlet;
  std::vector<std::string> lines;
  std::unique_ptr<NotificationCenter> center;
};

TEST_F(NotificationCenterTest, FirstRequestAsksTheSystemAndTheAnswerIsRemembered) {
  post(message("permission"));
  post(message("permission"));  // a second request while the first waits asks nothing more
  ASSERT_EQ(outlet.asks.size(), 1u);
  EXPECT_TRUE(outlet.delivered.empty());
  outlet.asks.front()(true);
  // One answer from the system settles both waiting requests, and each gets its own reply, while
  // the script changes once.
  EXPECT_THAT(outlet.delivered, ElementsAre(permission("granted"), permission("granted")));
  EXPECT_EQ(outlet.script_changes, 1);
  EXPECT_EQ(center->permission_for(kDashboard), NotificationPermission::kGranted);
  auto script = center->script();
  ASSERT_TRUE(script);
  // The script holds the remembered states as text inside a quoted string, one "state origin" line
  // each, so the line end appears as a backslash and an n.
  EXPECT_THAT(*script, HasSubstr("\"granted https://dashboard.corp.example\\n\""));
  EXPECT_THAT(*script, HasSubstr(json_quote(kKey)));

  outlet.delivered.clear();
  post(message("permission"));
  EXPECT_EQ(outlet.asks.size(), 1u);  // remembered: not asked again
  EXPECT_THAT(outlet.delivered, ElementsAre(permission("granted")));
}

TEST_F(NotificationCenterTest, ADeniedAnswerIsRememberedToo) {
  post(message("permission"));
  outlet.asks.front()(false);
  EXPECT_THAT(outlet.delivered, ElementsAre(permission("denied")));
  EXPECT_EQ(center->permission_for(kDashboard), NotificationPermission::kDenied);
  post(show(1, "x"));
  EXPECT_TRUE(outlet.shown.empty());
  // The "denied" reply still stands first in `delivered`, so the error for the refused show is
  // looked for at the end.
  EXPECT_EQ(outlet.delivered.back(), event(1, "error"));
}

// Permission is granted first, so a refusal here comes from the sender, the key or the text. There
// are two kinds: a sub-frame, a bad key, unreadable text or a contradicted origin gets silence,
// while a main frame whose origin may not notify gets an error event or a "denied" reply.
TEST_F(NotificationCenterTest, WhoIsRefused) {
  grant();
  // With no origin from the engine, the origin in the text is checked against view_origin. It
  // matches for this sender and conflicts for view_elsewhere, whose message is dropped.
  NotificationSender view_only;  // the engine names no frame and no origin (WebKitGTK)
  view_only.view_origin = kDashboard;
  NotificationSender view_elsewhere;
  view_elsewhere.view_origin = "https://login.idp.example";
  struct Case {
    const char* what;
    std::string text;
    NotificationSender sender;
    std::vector<std::string> answer;  // empty: dropped without an answer
  };
  const std::vector<Case> cases = {
      {"a sub-frame of the dashboard", show(1, "t"), engine_sender(kDashboard, false), {}},
      {"a wrong key", message("show", ",\"id\":1", "doc1", kDashboard, "guess"), engine_sender(), {}},
      {"no key", "{\"doc\":\"d\",\"origin\":\"x\",\"type\":\"show\"}", engine_sender(), {}},
      {"not JSON", "show", engine_sender(), {}},
      {"a sign-in host", show(1, "t"), engine_sender("https://login.idp.example"), {event(1, "error")}},
      {"an outside page", show(1, "t"), engine_sender("https://example.net"), {event(1, "error")}},
      {"a sign-in host asking",
       message("permission"),
       engine_sender("https://login.idp.example"),
       {permission("denied", "https://login.idp.example")}},
      {"a script origin the view does not show", show(1, "t"), view_elsewhere, {}},
      {"the engine's origin holds over the script's",
       show(1, "t", ""),
       engine_sender("https://example.net"),
       {event(1, "error")}},
  };
  for (const Case& c : cases) {
    // Cleared for each row because some rows are answered. `shown` and `asks` must stay empty
    // through the whole table, so they are not reset.
    outlet.delivered.clear();
    post(c.text, c.sender);
    EXPECT_EQ(outlet.delivered, c.answer) << c.what;
    EXPECT_TRUE(outlet.shown.empty()) << c.what;
    EXPECT_TRUE(outlet.asks.empty()) << c.what;
  }
  // The same message from the top document that the view shows goes through.
  post(show(2, "ok"), view_only);
  EXPECT_EQ(outlet.shown.size(), 1u);
}

// Nothing was asked yet, so the state is the default and not a denial. The show fails at once
// instead of waiting for a later grant.
TEST_F(NotificationCenterTest, WithoutPermissionAShowIsAnError) {
  post(show(7, "too early"));
  EXPECT_TRUE(outlet.shown.empty());
  EXPECT_THAT(outlet.delivered, ElementsAre(event(7, "error")));
}

TEST_F(NotificationCenterTest, TextIsCleanedAndEventsFollowTheSystem) {
  grant();
  std::string long_body(500, 'b');
  // The title is split after \xae because the f of "failed" is a hex digit and would be read as
  // part of the escape. The three bytes are U+202E, which is removed, and the line break becomes a
  // space, so "Build failed " keeps a space at its end. The number 1 for "silent" counts as true.
  post(show(1,
            "Build \xe2\x80\xae"
            "failed\n",
            ",\"body\":\"" + long_body + "\",\"silent\":1"));
  ASSERT_EQ(outlet.shown.size(), 1u);
  const SystemNotification& n = outlet.shown[0];
  EXPECT_EQ(n.title, "Build failed ");
  EXPECT_EQ(n.body, std::string(kBodyLimit, 'b'));
  EXPECT_TRUE(n.silent);
  EXPECT_FALSE(n.replaces);
  EXPECT_TRUE(outlet.delivered.empty());  // "show" waits for the system
  // The callbacks take the system-side id, and the events carry the page's id 1. The second
  // on_closed() finds nothing open any more and sends nothing.
  center->on_shown(n.id);
  center->on_clicked(n.id);
  center->on_closed(n.id);
  center->on_closed(n.id);  // once only
  EXPECT_THAT(outlet.delivered, ElementsAre(event(1, "show"), event(1, "click"), event(1, "close")));
  EXPECT_EQ(center->open_count(), 0u);
}

// Three shows leave two open, because 3 takes the place of 1 through the tag "build". The replaced
// notification gets no close event: after the page closes 3, `delivered` holds that one event
// alone.
TEST_F(NotificationCenterTest, SameTagReplacesAndCloseWithdraws) {
  grant();
  post(show(1, "first", ",\"tag\":\"build\""));
  post(show(2, "other", ",\"tag\":\"deploy\""));
  post(show(3, "second", ",\"tag\":\"build\""));
  ASSERT_EQ(outlet.shown.size(), 3u);
  EXPECT_EQ(outlet.shown[2].replaces, outlet.shown[0].id);
  EXPECT_FALSE(outlet.shown[1].replaces);
  EXPECT_EQ(center->open_count(), 2u);
  // A close from the page withdraws the notification and reports "close" right away, without an
  // on_closed() from the system.
  post(message("close", ",\"id\":3"));
  EXPECT_THAT(outlet.withdrawn, ElementsAre(outlet.shown[2].id));
  EXPECT_THAT(outlet.delivered, ElementsAre(event(3, "close")));
  post(message("close", ",\"id\":3"));  // already closed
  EXPECT_EQ(outlet.withdrawn.size(), 1u);
}

// The clock stands still, so shows 1 to 5 fill the ten-second window and 6 to 50 are refused,
// which makes 45 events. A show refused for its rate is answered with "close", not "error". Ten
// seconds later the window is empty, and with five open the limit on open notifications does not
// interfere.
TEST_F(NotificationCenterTest, AFloodShowsFiveAndClosesTheRest) {
  grant();
  for (std::uint32_t i = 1; i <= 50; ++i)
    post(show(i, "flood " + std::to_string(i)));
  EXPECT_EQ(outlet.shown.size(), 5u);
  EXPECT_EQ(outlet.delivered.size(), 45u);
  EXPECT_EQ(outlet.delivered.front(), event(6, "close"));
  EXPECT_EQ(outlet.delivered.back(), event(50, "close"));
  now += std::chrono::seconds(10);
  post(show(51, "later"));
  EXPECT_EQ(outlet.shown.size(), 6u);
}

// Three seconds between posts put at most four shows in any ten seconds, so only the limit on open
// notifications can refuse number 11. No on_shown() is called: a notification counts as open from
// the moment it goes to the outlet. One close leaves nine, and number 12 fits.
TEST_F(NotificationCenterTest, TenOpenAtOnce) {
  grant();
  for (std::uint32_t i = 1; i <= 11; ++i) {
    post(show(i, "n"));
    now += std::chrono::seconds(3);
  }
  EXPECT_EQ(outlet.shown.size(), 10u);
  EXPECT_THAT(outlet.delivered, ElementsAre(event(11, "close")));
  center->on_closed(outlet.shown[0].id);
  post(show(12, "n"));
  EXPECT_EQ(outlet.shown.size(), 11u);
}

TEST_F(NotificationCenterTest, TheNextDocumentClosesTheOldOnesAndDropsTheirLateMessages) {
  grant();
  post(show(1, "a"));
  post(show(2, "b"));
  // Only the first is confirmed as shown, so the switch of documents is checked for one
  // notification on screen and for one still waiting.
  center->on_shown(outlet.shown[0].id);
  outlet.delivered.clear();
  center->on_new_document("https://dashboard.corp.example/next");
  EXPECT_THAT(outlet.withdrawn, ElementsAre(outlet.shown[0].id, outlet.shown[1].id));
  EXPECT_TRUE(outlet.delivered.empty());  // the document they belonged to is gone
  EXPECT_EQ(center->open_count(), 0u);
  // Key, origin and sender are as before; only the document name "doc1" gives this message away.
  // "doc2" may then use id 1 again, and it shows without asking for permission anew.
  post(show(3, "late"));  // from the old document
  EXPECT_EQ(outlet.shown.size(), 2u);
  post(message("show", ",\"id\":1,\"title\":\"new\"", "doc2"));
  EXPECT_EQ(outlet.shown.size(), 3u);
}

// Each failed notification gets its own error event, but the same reason is written to the
// diagnostics once, so a system without a server does not fill the log.
TEST_F(NotificationCenterTest, NoServerIsAnErrorAndOneLine) {
  grant();
  post(show(1, "a"));
  post(show(2, "b"));
  center->on_failed(outlet.shown[0].id, "no notification server");
  center->on_failed(outlet.shown[1].id, "no notification server");
  EXPECT_THAT(outlet.delivered, ElementsAre(event(1, "error"), event(2, "error")));
  EXPECT_THAT(lines, ElementsAre("Vantrel: notifications cannot be shown: no notification server"));
}

// There is no grant() here: a badge needs a page that may notify, but no granted permission. Count
// 3 goes out at once, 4 is held and then overwritten by 5, so 4 never reaches the outlet.
TEST_F(NotificationCenterTest, BadgeIsPacedAndClearedOnAnotherOrigin) {
  post(message("badge", ",\"count\":3"));
  post(message("badge", ",\"count\":4"));
  post(message("badge", ",\"count\":5"));
  EXPECT_THAT(outlet.badges, ElementsAre(Badge::of(3)));
  ASSERT_EQ(outlet.wakes.size(), 1u);  // one wake for all that wait
  EXPECT_EQ(outlet.wakes[0], std::chrono::milliseconds(500));
  now += std::chrono::milliseconds(500);
  center->on_wake();
  EXPECT_THAT(outlet.badges, ElementsAre(Badge::of(3), Badge::of(5)));

  center->on_new_document("https://dashboard.corp.example/other");  // same origin: the badge stays
  EXPECT_EQ(outlet.badges.size(), 2u);
  // The clock has not moved since count 5 went out, so clearing for another origin does not wait
  // for the 500 ms interval.
  center->on_new_document("https://wiki.corp.example/");
  EXPECT_EQ(outlet.badges.back(), Badge::none());

  // The next document sets it again.
  now += std::chrono::seconds(1);
  post(message("badge", "", "doc2"));  // no number: a flag
  EXPECT_EQ(outlet.badges.back(), Badge::flag());
  // A full second since the last change keeps pacing out of the way, so the clear is seen without
  // on_wake().
  now += std::chrono::seconds(1);
  post(message("clear-badge", "", "doc2"));
  EXPECT_EQ(outlet.badges.back(), Badge::none());
}

// A first badge goes out without delay, so an empty list means that these were refused and not
// merely held back.
TEST_F(NotificationCenterTest, BadgeFromPagesThatMayNotNotifyIsIgnored) {
  post(message("badge", ",\"count\":3"), engine_sender("https://example.net"));
  post(message("badge", ",\"count\":3"), engine_sender(kDashboard, false));
  post(message("badge", ",\"count\":3"), engine_sender("https://login.idp.example"));
  EXPECT_TRUE(outlet.badges.empty());
}

TEST_F(NotificationCenterTest, ShutdownClosesEverythingAndClearsTheBadge) {
  grant();
  post(show(1, "a"));
  post(message("badge", ",\"count\":2"));
  // The clock stands where it was when count 2 went out, so the badge is cleared here without
  // regard to pacing. A show posted afterwards no longer reaches the outlet.
  center->shutdown();
  EXPECT_THAT(outlet.withdrawn, ElementsAre(outlet.shown[0].id));
  EXPECT_EQ(outlet.badges.back(), Badge::none());
  post(show(2, "after"));
  EXPECT_EQ(outlet.shown.size(), 1u);
}

// The switch lies over the remembered answer and does not erase it: turning it back on restores
// "granted" although the test answers no second question. The page learns of the denial without
// having asked.
TEST_F(NotificationCenterTest, TheSystemSwitchWithdrawsPermission) {
  grant();
  center->set_system_permission(false);
  EXPECT_EQ(center->permission_for(kDashboard), NotificationPermission::kDenied);
  EXPECT_THAT(outlet.delivered, ElementsAre(permission("denied")));
  auto script = center->script();
  ASSERT_TRUE(script);
  EXPECT_THAT(*script, HasSubstr("\"denied https://dashboard.corp.example\\n\""));
  post(show(1, "x"));
  EXPECT_TRUE(outlet.shown.empty());
  center->set_system_permission(true);
  EXPECT_EQ(center->permission_for(kDashboard), NotificationPermission::kGranted);
}

// The centre is built in the base constructor, so the setting has to be passed there; changing it
// in a test body would come too late.
class NotificationsOffTest : public NotificationCenterTest {
 protected:
  NotificationsOffTest() : NotificationCenterTest(NotificationSetting::kOff) {}
};

TEST_F(NotificationsOffTest, EveryPageIsDeniedAndNothingShows) {
  post(message("permission"));
  EXPECT_TRUE(outlet.asks.empty());
  EXPECT_THAT(outlet.delivered, ElementsAre(permission("denied")));
  post(show(1, "x"));
  post(message("badge", ",\"count\":1"));
  EXPECT_TRUE(outlet.shown.empty());
  EXPECT_TRUE(outlet.badges.empty());
  auto script = center->script();
  ASSERT_TRUE(script);
  // With notifications off, the script gets one line with * in place of an origin, so it covers
  // every page.
  EXPECT_THAT(*script, HasSubstr("\"denied *\\n\""));
}

TEST(PermissionStore, KeptInAFileAcrossStarts) {
  // The process id in the name keeps test runs at the same time out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("vantrel-permissions-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "notification-permissions").string();
  {
    // The inner block destroys this store before the file is opened again, so the values read
    // below must come from disk. An origin without an entry reads as kDefault.
    auto store = PermissionStore::open(path);
    EXPECT_EQ(store.get(kDashboard), NotificationPermission::kDefault);
    ASSERT_TRUE(store.set(kDashboard, NotificationPermission::kGranted));
    ASSERT_TRUE(store.set("https://wiki.corp.example", NotificationPermission::kDenied));
  }
  auto again = PermissionStore::open(path);
  EXPECT_EQ(again.get(kDashboard), NotificationPermission::kGranted);
  EXPECT_EQ(again.get("https://wiki.corp.example"), NotificationPermission::kDenied);
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
  std::filesystem::remove_all(dir);
}

TEST(PermissionStore, DamagedLinesAreSkipped) {
  // Only the first and last lines count. The others have an unknown state, no origin, no text, a
  // third word, or "default", which is not kept. The last line is read although it lacks a line
  // break.
  auto entries = PermissionStore::from_text(
      "granted https://a.example\nmaybe https://b.example\ndenied\n\ngranted https://c.example extra\n"
      "default https://d.example\ndenied https://e.example");
  // Checked before the lookups, because operator[] would add an entry for a missing origin and
  // change the size.
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries["https://a.example"], NotificationPermission::kGranted);
  EXPECT_EQ(entries["https://e.example"], NotificationPermission::kDenied);
  EXPECT_EQ(PermissionStore::to_text(entries), "granted https://a.example\ndenied https://e.example\n");
}

}  // namespace
}  // namespace vantrel::window
