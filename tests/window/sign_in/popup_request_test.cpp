/*
 * Checks the path of a page's request for a new window, from its features to the pop-up's last
 * navigation. The first tests take the pure functions one by one: whether the features ask for a
 * pop-up, what becomes of the request, where the window goes and what its title says. The rest
 * drive SignInPopups, which remembers whether a pop-up is open and hands outside addresses and
 * refusals to two hooks. Its calls follow the life of a window: on_new_view first, then the
 * features or navigations, and on_closed before another pop-up can open.
 */
#include "window/sign_in/popup_request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

constexpr std::string_view kDomain = "corp.example";
const std::vector<std::string> kSignInHosts = {"login.idp.example"};

// A feature left out of the braces is unnamed, which is not the same as off: an unnamed resizable
// counts as on, an unnamed menubar as off. An explicit popup value decides before sizes and bars
// are looked at. Location and toolbar stand in for each other, so a toolbar that is off still
// gives a tab when location and the other bars are on.
TEST(AsksForPopup, HtmlStandardRule) {
  struct Case {
    const char* what;
    WindowFeatures features;
    bool popup;
  };
  const Case cases[] = {
      {"no features: a tab", {}, false},
      {"width alone", {.width = 500}, true},
      {"width and height", {.width = 500, .height = 600}, true},
      {"popup=1", {.popup = true}, true},
      {"popup=0 wins over a size", {.popup = false, .width = 500}, false},
      {"popup=1 wins over every bar", {.popup = true, .location = true, .toolbar = true}, true},
      {"location alone: menubar off", {.location = true}, true},
      {"location and toolbar, other bars unnamed (off)", {.location = true, .toolbar = true}, true},
      {"every bar on",
       {.location = true,
        .toolbar = true,
        .menubar = true,
        .resizable = true,
        .scrollbars = true,
        .status = true},
       false},
      {"every bar on, resizable unnamed (on)",
       {.location = true, .toolbar = true, .menubar = true, .scrollbars = true, .status = true},
       false},
      {"every bar on but not resizable",
       {.location = true,
        .toolbar = true,
        .menubar = true,
        .resizable = false,
        .scrollbars = true,
        .status = true},
       true},
      {"every bar on but no status bar",
       {.location = true,
        .toolbar = true,
        .menubar = true,
        .resizable = true,
        .scrollbars = true,
        .status = false},
       true},
      {"toolbar only off, location on, others on",
       {.location = true, .toolbar = false, .menubar = true, .scrollbars = true, .status = true},
       false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(asks_for_popup(c.features), c.popup) << c.what;
}

// The address is judged before the open pop-up is: with one open, an outside address still goes to
// the browser, and only a request that would have become a pop-up gets NoneWhileOpen.
TEST(ClassifyNewView, RequestTable) {
  using enum NewViewDecision;
  constexpr auto kScript = NewViewOrigin::Script;
  constexpr auto kLink = NewViewOrigin::LinkOrForm;
  struct Case {
    NewViewOrigin origin;
    bool popup_features;
    std::string_view address;
    // Whether a pop-up already exists when the request arrives. The function keeps no state, so
    // the caller has to supply it.
    bool popup_open;
    NewViewDecision decision;
  };
  const Case cases[] = {
      // Pop-ups: a script, pop-up features, about:blank or an https page the window shows.
      {kScript, true, "about:blank", false, OpenPopup},
      {kScript, true, "https://login.idp.example/authorize?x=1", false, OpenPopup},
      {kScript, true, "https://corp.example/callback", false, OpenPopup},
      {kScript, true, "https://app.corp.example/", false, OpenPopup},
      // One at a time: a further pop-up request gets none, and nothing else.
      {kScript, true, "about:blank", true, NoneWhileOpen},
      {kScript, true, "https://login.idp.example/authorize", true, NoneWhileOpen},
      // Not a pop-up request: as before, the notice for a page of the window...
      {kScript, false, "https://corp.example/reports", false, Notice},
      {kLink, false, "https://corp.example/reports", false, Notice},
      {kLink, true, "https://corp.example/reports", false, Notice},  // a link's target never makes a pop-up
      {kScript, false, "https://login.idp.example/authorize", false, Notice},
      // ...an outside address goes to the browser, pop-up or not, open or not...
      {kScript, true, "https://outside.example/", false, OpenExternal},
      {kScript, false, "https://outside.example/", false, OpenExternal},
      {kScript, true, "https://outside.example/", true, OpenExternal},
      {kScript, true, "http://login.idp.example/authorize", false, OpenExternal},  // a sign-in host over http
      {kLink, false, "http://outside.example/x", false, OpenExternal},
      // ...a page of the domain over plain http is no pop-up: the notice, which loads it in the window...
      {kScript, true, "http://corp.example/callback", false, Notice},
      // ...and anything else leads nowhere.
      {kScript, false, "about:blank", false, Nothing},
      {kLink, false, "about:blank", false, Nothing},
      {kScript, true, "about:srcdoc", false, Nothing},
      {kScript, true, "data:text/html,<p>x", false, Nothing},
      {kScript, true, "javascript:alert(1)", false, Nothing},
      {kScript, true, "file:///etc/passwd", false, Nothing},
      {kScript, true, "not a url", false, Nothing},
      {kScript, true, "", false, Nothing},
  };
  for (const auto& c : cases) {
    // The message spells out origin, features and open state because several rows share an address
    // and differ only in those.
    EXPECT_EQ(classify_new_view({c.origin, c.popup_features, c.address}, c.popup_open, kDomain, kSignInHosts),
              c.decision)
        << c.address << (c.origin == kScript ? " script" : " link") << (c.popup_features ? " popup" : " tab")
        << (c.popup_open ? " while open" : "");
  }
}

// The same request gives OpenPopup in the table above. Only the list makes a provider's host part
// of sign-in; https alone does not.
TEST(ClassifyNewView, WithoutSignInHostsTheProviderIsOutside) {
  EXPECT_EQ(
      classify_new_view({NewViewOrigin::Script, true, "https://login.idp.example/"}, false, kDomain, {}),
      NewViewDecision::OpenExternal);
}

// The size is settled first, from the page's wish or 500 by 650, raised to at least 400 by 500 and
// then cut to the screen. It is then centred on the main window and pushed back inside the screen.
// By default x is 100 + (1200 - 500) / 2 = 450 and y is 50 + (800 - 650) / 2 = 125.
TEST(PopupFrame, SizeBoundedAndCentredOverTheMainWindow) {
  const Rect screen{0, 0, 1600, 1000};
  const Rect main_window{100, 50, 1200, 800};
  struct Case {
    const char* what;
    WindowFeatures features;
    Rect main;
    Rect screen;
    PopupFrame frame;
  };
  // Near the edge, centring gives x = -350 and y = 575; x is raised to 0 and y lowered to 1000 -
  // 650 = 350. On a screen of 300 by 400 the screen wins over the least size. The second screen
  // starts at x = 1600, so the bounds have to be taken from its origin and not from zero.
  const Case cases[] = {
      {"default size", {}, main_window, screen, {450, 125, 500, 650}},
      {"the page's size", {.width = 600, .height = 700}, main_window, screen, {400, 100, 600, 700}},
      {"too small: the least size", {.width = 100, .height = 100}, main_window, screen, {500, 200, 400, 500}},
      {"too large: the screen", {.width = 5000, .height = 5000}, main_window, screen, {0, 0, 1600, 1000}},
      {"a width alone", {.width = 800}, main_window, screen, {300, 125, 800, 650}},
      {"main window near the edge: kept on screen",
       {},
       Rect{-300, 700, 400, 400},
       screen,
       {0, 350, 500, 650}},
      {"a screen smaller than the least size", {}, main_window, Rect{0, 0, 300, 400}, {0, 0, 300, 400}},
      {"a second screen", {}, Rect{1700, 100, 800, 600}, Rect{1600, 0, 1280, 1024}, {1850, 75, 500, 650}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(popup_frame(c.features, c.main, c.screen), c.frame) << c.what;
}

TEST(PopupTitle, HostAndLock) {
  const std::string lock = std::string(kPopupLockMark) + " ";
  struct Case {
    std::string_view address;
    std::string title;
  };
  // Only https earns the lock, and port, path, query and fragment are dropped. An address without
  // a host is shown as it stands. The literal with the umlaut is split because a hex escape
  // swallows all hex digits after it, and the c that follows is one.
  const Case cases[] = {
      {"https://login.idp.example/authorize?client=x#y", lock + "login.idp.example"},
      {"https://login.idp.example:8443/", lock + "login.idp.example"},
      {"http://corp.example/callback", "corp.example"},
      {"https://xn--bcher-kva.example/", lock + "xn--bcher-kva.example"},
      {"https://B\xC3\xBC"
       "cher.example/",
       lock + "xn--bcher-kva.example"},  // never the Unicode look-alike
      {"https://[::1]/", lock + "[::1]"},
      {"about:blank", "about:blank"},
      {"not a url", "not a url"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(popup_title(c.address), c.title) << c.address;
}

// Records what the pop-ups hand to the browser and to the notice.
struct Recorder {
  std::vector<std::string> external;
  std::vector<std::pair<Refusal, std::string>> refusals;
  // Declared after the two vectors because its hooks write to them: they are constructed before it
  // and destroyed after it. The hooks capture this, so a Recorder must stay where it was created;
  // a copy would go on recording into the first one.
  SignInPopups popups{std::string(kDomain), kSignInHosts,
                      SignInPopups::Hooks{[this](std::string a) { external.push_back(std::move(a)); },
                                          [this](Refusal r, std::string_view a) {
                                            // The hook receives a view, so the text is copied to
                                            // outlast the call.
                                            refusals.emplace_back(r, std::string(a));
                                          }}};
};

TEST(SignInPopups, OneAtATimeUntilClosed) {
  Recorder r;
  EXPECT_TRUE(r.popups.on_new_view({NewViewOrigin::Script, true, "https://login.idp.example/a"}));
  EXPECT_TRUE(r.popups.popup_open());
  // A refused second request touches neither hook, as the empty lists at the end show, and leaves
  // the first pop-up open.
  EXPECT_FALSE(r.popups.on_new_view({NewViewOrigin::Script, true, "about:blank"}));
  // Nothing else in this test frees the place for the next pop-up, so a window that closes without
  // this call would block later requests.
  r.popups.on_closed();
  EXPECT_FALSE(r.popups.popup_open());
  EXPECT_TRUE(r.popups.on_new_view({NewViewOrigin::Script, true, "about:blank"}));
  EXPECT_TRUE(r.external.empty());
  EXPECT_TRUE(r.refusals.empty());
}

// A false return means only that no window opens. The three requests take the three other ways
// out: to the browser, to the notice, and nowhere, the data address leaving no entry in either
// list.
TEST(SignInPopups, WhatGetsNoWindowGoesWhereItBelongs) {
  Recorder r;
  EXPECT_FALSE(r.popups.on_new_view({NewViewOrigin::Script, true, "https://outside.example/x"}));
  EXPECT_FALSE(r.popups.on_new_view({NewViewOrigin::Script, false, "https://corp.example/r"}));
  EXPECT_FALSE(r.popups.on_new_view({NewViewOrigin::Script, true, "data:text/html,x"}));
  EXPECT_EQ(r.external, (std::vector<std::string>{"https://outside.example/x"}));
  // ASSERT rather than EXPECT, because the next line reads the first element.
  ASSERT_EQ(r.refusals.size(), 1u);
  EXPECT_EQ(r.refusals[0], std::make_pair(Refusal::NewWindow, std::string("https://corp.example/r")));
  EXPECT_FALSE(r.popups.popup_open());
}

TEST(SignInPopups, FeaturesKnownLaterMakeATabOfIt) {
  Recorder r;
  ASSERT_TRUE(r.popups.on_new_view({NewViewOrigin::Script, true, "https://corp.example/r"}));
  // Empty features turn the pop-up already granted into a tab after the fact. The call returns
  // false, gives up the open state and sends the address of the original request to the notice, so
  // that address has to be remembered from on_new_view.
  EXPECT_FALSE(r.popups.on_features_known({}));
  EXPECT_FALSE(r.popups.popup_open());
  ASSERT_EQ(r.refusals.size(), 1u);
  EXPECT_EQ(r.refusals[0].second, "https://corp.example/r");

  // Succeeds only because the rejected features released the place; no on_closed was needed in
  // between.
  ASSERT_TRUE(r.popups.on_new_view({NewViewOrigin::Script, true, "about:blank"}));
  EXPECT_FALSE(r.popups.on_features_known({}));  // a blank tab: nothing to tell
  // Still the one entry from the first request.
  EXPECT_EQ(r.refusals.size(), 1u);

  ASSERT_TRUE(r.popups.on_new_view({NewViewOrigin::Script, true, "about:blank"}));
  // A size is enough to confirm the pop-up, which then stays open.
  EXPECT_TRUE(r.popups.on_features_known({.width = 500, .height = 600}));
  EXPECT_TRUE(r.popups.popup_open());
}

// A pop-up opened blank was granted before its destination was known, so its first real address is
// judged like a new request. Whatever would not have been given a pop-up closes it, and the
// address goes on to the browser, to the notice or nowhere.
TEST(SignInPopups, FirstRealAddressOfABlankPopup) {
  using enum PopupNavigation;
  struct Case {
    std::string_view address;
    PopupNavigation first;
    std::vector<std::string> external;
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"https://login.idp.example/authorize", Load, {}, {}},
      {"https://corp.example/callback", Load, {}, {}},
      {"https://outside.example/authorize", Close, {"https://outside.example/authorize"}, {}},
      {"http://login.idp.example/authorize", Close, {"http://login.idp.example/authorize"}, {}},
      {"http://corp.example/callback", Close, {}, {"http://corp.example/callback"}},
      {"data:text/html,x", Close, {}, {}},
  };
  for (const auto& c : cases) {
    // A new Recorder for each row, since a first address can be judged only once per pop-up and
    // the lists must start empty.
    Recorder r;
    ASSERT_TRUE(r.popups.on_new_view({NewViewOrigin::Script, true, "about:blank"}));
    // The blank page itself loads and does not use up the first judgement; otherwise the outside
    // address on the next line would get Stay instead of Close.
    EXPECT_EQ(r.popups.on_popup_navigation("about:blank"), Load) << c.address;
    EXPECT_EQ(r.popups.on_popup_navigation(c.address), c.first) << c.address;
    EXPECT_EQ(r.external, c.external) << c.address;
    // Only the addresses are kept for the comparison; the kind of refusal is the same for all and
    // is checked in the loop.
    std::vector<std::string> notices;
    for (const auto& [refusal, address] : r.refusals) {
      EXPECT_EQ(refusal, Refusal::NewWindow);
      notices.push_back(address);
    }
    EXPECT_EQ(notices, c.notices) << c.address;
  }
}

// Once a real address has loaded, a refused navigation no longer closes the pop-up, so a sign-in
// under way survives a stray link.
TEST(SignInPopups, LaterNavigationsFollowTheWindowsRule) {
  using enum PopupNavigation;
  Recorder r;
  ASSERT_TRUE(r.popups.on_new_view({NewViewOrigin::Script, true, "https://login.idp.example/authorize"}));
  EXPECT_EQ(r.popups.on_popup_navigation("https://login.idp.example/authorize"), Load);
  EXPECT_EQ(r.popups.on_popup_navigation("https://login.idp.example/login"), Load);
  EXPECT_EQ(r.popups.on_popup_navigation("https://corp.example/callback?code=1"), Load);
  // As the first address of a blank pop-up this kind of page gives Close and a notice; here it
  // simply loads.
  EXPECT_EQ(r.popups.on_popup_navigation("http://corp.example/plain"), Load);  // the domain, as in the window
  // An outside link goes to the browser and the pop-up stays where it is.
  EXPECT_EQ(r.popups.on_popup_navigation("https://help.idp.example/forgot"), Stay);
  EXPECT_EQ(r.popups.on_popup_navigation("about:blank"), Stay);  // refused, as in the window
  EXPECT_EQ(r.popups.on_popup_navigation("mailto:help@idp.example"), Stay);
  // The mail address is missing from the list: Stay alone does not mean that the browser was given
  // the address.
  EXPECT_EQ(r.external, (std::vector<std::string>{"https://help.idp.example/forgot"}));
  EXPECT_TRUE(r.refusals.empty());
}

}  // namespace
}  // namespace vantrel
