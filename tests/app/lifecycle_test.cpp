/*
 * Runs a built Application against a recording platform and compares two traces: the calls the
 * platform got, and the application's events turned into text by describe. Lifecycle resets the
 * platform, and its build makes an app whose callback fills log. A test queues steps in the
 * platform's script, calls run_loop and then looks at the traces. Cases that end the process run
 * in the child process of EXPECT_EXIT and are judged by its stderr and status, not by log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "app/application.hpp"
#include "app/startup.hpp"
#include "recording_platform.hpp"
#include "window/main_window.hpp"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using testing::recording_platform;

// The visitor has to accept every alternative of AppEvent or std::visit does not compile, so a new
// event needs an overload here.
std::string describe(const AppEvent& e) {
  struct V {
    std::string operator()(const event::Ready&) { return "ready"; }
    std::string operator()(const event::ExitRequested& r) {
      return r.code ? "exit-requested " + std::to_string(*r.code) : "exit-requested";
    }
    std::string operator()(const event::Exit&) { return "exit"; }
    // Kinds other than CloseRequested read as destroyed, so a new kind needs its own text.
    std::string operator()(const event::Window& w) {
      return "window " + w.label +
             (w.kind == event::WindowEventKind::CloseRequested ? " close-requested" : " destroyed");
    }
    std::string operator()(const event::WebView& w) { return "webview " + w.label; }
    std::string operator()(const event::MainEventsCleared&) { return "cleared"; }
    std::string operator()(const event::UrlsOpened& u) { return "urls " + std::to_string(u.urls.size()); }
    std::string operator()(const event::Reopen& r) {
      return std::string("reopen ") + (r.has_visible_windows ? "1" : "0");
    }
    std::string operator()(const event::Menu& m) { return "menu " + m.item_id; }
  };
  return std::visit(V{}, e);
}

// Holds what the callbacks write to. The lambdas of build and recording_hook capture this, so an
// app has to be gone before the fixture; the tests keep it in a local variable.
class Lifecycle : public ::testing::Test {
 protected:
  // The platform's record is shared by the tests, so calls, script steps and failure switches
  // would otherwise leak into the next one.
  void SetUp() override { testing::reset_recording_platform(); }

  std::unique_ptr<Application> build(SetupHook hook) {
    Application::Options options{BridgeKey{"k"}, std::move(hook), {"vantrel", "--anything", "x"}};
    auto app = Application::build(build_app_descriptor(EmbeddedAssets{}).value(), std::move(options));
    EXPECT_TRUE(app.ok());
    auto result = std::move(app).value();
    result->set_event_callback([this](const AppEvent& e) -> Result<void> {
      auto text = describe(e);
      // These events would make the exact lists below depend on how often the loop reports them.
      if (text != "cleared")
        log.push_back(text);
      if (refuse_exit && std::holds_alternative<event::ExitRequested>(e)) {
        std::get<event::ExitRequested>(e).reply->refuse();
      }
      return {};
    });
    return result;
  }

  // A hook that records itself into the platform's call list, then opens the main window.
  SetupHook recording_hook() {
    // Writing into the platform's own list puts the hook in one order with the platform calls.
    // Returning the window's result lets a failure there fail the setup.
    return [this](Application& app) -> Result<void> {
      recording_platform().calls.push_back("setup hook");
      hook_saw_setup_flag = app.setup_has_run();
      return create_main_window(app);
    };
  }

  std::vector<std::string> log;
  bool refuse_exit = false;
  bool hook_saw_setup_flag = false;
};

TEST_F(Lifecycle, StartUpOrderAndReadyOnceAfterTheHook) {
  auto app = build(recording_hook());
  EXPECT_FALSE(app->setup_has_run());
  EXPECT_EQ(app->args().size(), 3u);
  EXPECT_THAT(app->command_modules(), ElementsAre("path", "event", "window", "webview", "app", "resources",
                                                  "image", "menu", "channel"));
  // Filled in by a script step, so it shows that the window was registered while the loop was
  // still running.
  bool had_window = false;
  recording_platform().script.push_back(
      [&](platform::LoopHandler&) { had_window = app->has_window("main"); });
  app->run_loop();
  EXPECT_THAT(
      recording_platform().calls,
      ElementsAre("create_event_loop", "install_menu_bar", "run_event_loop", "set_regular_activation_policy",
                  "order_front_visible_windows", "activate_ignoring_other_apps", "setup hook",
                  "create_window main", "create_web_view main https://dashboard.meridianwork.example/",
                  "run_event_loop returned"));
  EXPECT_TRUE(hook_saw_setup_flag);
  EXPECT_TRUE(had_window);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "ready");
  EXPECT_EQ(std::count(log.begin(), log.end(), "ready"), 1);
  EXPECT_EQ(log.back(), "exit");
}

// One close request runs the whole chain: the window is destroyed, none is left, an exit is
// requested without a code, nobody refuses, and run_loop returns 0. The second step would leave
// its text in log if the loop went on.
TEST_F(Lifecycle, ClosingTheLastWindowEndsTheLoopWithZero) {
  auto app = build(recording_hook());
  recording_platform().script.push_back([](platform::LoopHandler& h) { h.window_close_requested("main"); });
  recording_platform().script.push_back([&](platform::LoopHandler&) { log.push_back("never runs"); });
  int code = app->run_loop();
  EXPECT_EQ(code, 0);
  EXPECT_THAT(log, ElementsAre("ready", "window main close-requested", "window main destroyed",
                               "exit-requested", "exit"));
  EXPECT_FALSE(app->has_window("main"));
  auto& calls = recording_platform().calls;
  // The last entry is the return of run_event_loop, so the stop is the one before it.
  EXPECT_EQ(calls[calls.size() - 2], "stop_event_loop");
}

// The same close, but the callback refuses. The second step therefore runs, and the final exit
// comes from the script running out, with no exit set in loop_control.
TEST_F(Lifecycle, ARefusedExitKeepsTheLoopRunning) {
  refuse_exit = true;
  auto app = build(recording_hook());
  recording_platform().script.push_back([](platform::LoopHandler& h) { h.window_close_requested("main"); });
  recording_platform().script.push_back([&](platform::LoopHandler&) { log.push_back("still running"); });
  app->run_loop();
  EXPECT_THAT(log, ElementsAre("ready", "window main close-requested", "window main destroyed",
                               "exit-requested", "still running", "exit"));
  EXPECT_FALSE(app->loop_control().exiting());
}

// terminate_application ends the process, so this needs a child, and the new callback prints to
// stderr because the parent cannot see the child's log. The anchored pattern rejects any further
// event, such as a close request.
TEST_F(Lifecycle, QuitDeliversExitOnceWithoutCloseOrExitRequest) {
  EXPECT_EXIT(
      {
        auto app = build(recording_hook());
        app->set_event_callback([](const AppEvent& e) -> Result<void> {
          if (!std::holds_alternative<event::MainEventsCleared>(e))
            std::fprintf(stderr, "<%s>", describe(e).c_str());
          return {};
        });
        recording_platform().script.push_back(
            [](platform::LoopHandler&) { platform::terminate_application(); });
        app->run_loop();
      },
      ::testing::ExitedWithCode(0), "^<ready><exit>$");
}

// The callback is reached without a running loop. The hook has not run either, so a web view in
// the list would have to come from reopen.
TEST_F(Lifecycle, ReopenAnswersWithTheFlagItGot) {
  auto app = build(recording_hook());
  EXPECT_TRUE(app->reopen(true));
  EXPECT_FALSE(app->reopen(false));
  EXPECT_THAT(log, ElementsAre("reopen 1", "reopen 0"));
  EXPECT_TRUE(recording_platform().web_views.empty());  // reopen creates nothing
}

// Of the three strings two parse and "not a url" is dropped, which gives "urls 2". The accepted
// browsing activity adds an event with its single URL; the three refused ones add none.
TEST_F(Lifecycle, OpenedUrlsAndActivitiesAreParsedAndIgnored) {
  auto app = build(recording_hook());
  app->open_urls({"https://example.org/a", "not a url", "mailto:someone@example.org"});
  EXPECT_TRUE(app->will_continue_user_activity("NSUserActivityTypeBrowsingWeb"));
  EXPECT_FALSE(app->will_continue_user_activity("com.example.other"));
  EXPECT_TRUE(app->continue_user_activity("NSUserActivityTypeBrowsingWeb", "https://example.org/"));
  EXPECT_FALSE(app->continue_user_activity("NSUserActivityTypeBrowsingWeb", std::nullopt));
  EXPECT_FALSE(app->continue_user_activity("NSUserActivityTypeBrowsingWeb", "::"));
  EXPECT_FALSE(app->continue_user_activity("com.example.other", "https://example.org/"));
  EXPECT_THAT(log, ElementsAre("urls 2", "urls 1"));
}

// The post is made during the script's last step, and the event still arrives before the exit.
TEST_F(Lifecycle, MenuEventsArePostedToTheNextPass) {
  auto app = build(recording_hook());
  recording_platform().script.push_back([&](platform::LoopHandler&) { app->post_menu_event("item-7"); });
  app->run_loop();
  EXPECT_THAT(log, ElementsAre("ready", "menu item-7", "exit"));
  app->post_menu_event("after the end");  // dropped without a word
}

// before_event forgets a nonzero code: after exit_with(3) the loop is not exiting. A zero outlasts
// two calls, so exit_code() is still 0.
TEST(LoopControl, ExitZeroStaysOtherCodesAreReset) {
  LoopControl c;
  c.before_event();
  EXPECT_FALSE(c.exiting());
  c.exit_with(3);
  c.before_event();
  EXPECT_FALSE(c.exiting());
  c.exit_with(0);
  c.before_event();
  c.before_event();
  EXPECT_EQ(c.exit_code(), 0);
}

// The new callback logs cleared events too, so the test counts exit instead of comparing the whole
// list. The listener's error becomes run_loop's return value, which needs no child process.
TEST_F(Lifecycle, FatalErrorInAnOrdinaryPassEndsWith101AndNoExitEvent) {
  auto app = build(recording_hook());
  app->set_event_callback([&](const AppEvent& e) -> Result<void> {
    log.push_back(describe(e));
    if (std::holds_alternative<event::Menu>(e))
      return make_error("Event", "listener failed");
    return {};
  });
  recording_platform().script.push_back([&](platform::LoopHandler&) { app->post_menu_event("x"); });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(app->run_loop(), 101);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("Event(\"listener failed\")"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "exit"), 0);
}

// Failure rows of start-up, each with its exact message line and end of process.
using LifecycleDeathTest = Lifecycle;

TEST_F(LifecycleDeathTest, BuildFailureExits101WithTheDiagnostic) {
  EXPECT_EXIT(
      {
        recording_platform().fail_create_event_loop = true;
        AppBuilder builder;
        builder.run(build_app_descriptor(EmbeddedAssets{}).value());
      },
      ::testing::ExitedWithCode(101), "\nerror while running Vantrel: Runtime\\(\"no event loop\"\\)\n");
}

// The constructor itself asks for the random bytes, so run is not needed to fail. The text after
// the colon comes from errno.
TEST_F(LifecycleDeathTest, EntropyFailureExits101) {
  EXPECT_EXIT(
      {
        AppBuilder builder([](void*, std::size_t) {
          errno = ENOSYS;
          return -1;
        });
      },
      ::testing::ExitedWithCode(101), "\nfailed to generate the page bridge key: Function not implemented\n");
}

// AddressSanitizer needs far more address space than the limit below leaves.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_UNDER_ASAN 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(VANTREL_UNDER_ASAN)
// The limit holds for a whole process, so it is lowered in the child. 4 MiB cannot hold the 8 MiB
// stack, and the pattern stops at the colon because the system's reason may differ.
TEST_F(LifecycleDeathTest, DescriptorThreadThatCannotStartExits101) {
  EXPECT_EXIT(
      {
        // Too little address space for an 8 MiB stack.
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = 4 * 1024 * 1024;
        setrlimit(RLIMIT_AS, &limit);
        build_descriptor_on_thread();
      },
      ::testing::ExitedWithCode(101), "\nunable to create thread with 8MiB stack: ");
}
#endif

// A failed hook ends in SIGABRT, not in status 101. The pattern starts at the first byte of
// stderr, so even a ready event printed before the message would fail it.
TEST_F(LifecycleDeathTest, SetupHookFailureAbortsWithoutExitEvent) {
  EXPECT_EXIT(
      {
        auto app = build([](Application&) -> Result<void> { return make_error("Setup", "the hook broke"); });
        app->set_event_callback([](const AppEvent& e) -> Result<void> {
          std::fprintf(stderr, "<%s>", describe(e).c_str());
          return {};
        });
        app->run_loop();
      },
      ::testing::KilledBySignal(SIGABRT),
      "^vantrel: fatal error in thread '[^']*' at [^\n]+\nFailed to setup app: error encountered during "
      "setup hook: "
      "the hook broke\n");
}

TEST_F(Lifecycle, MainWindowErrorTexts) {
  auto app = build(nullptr);
  recording_platform().fail_create_window = true;
  auto r = create_main_window(*app);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "runtime error: failed to create window");

  // The reset turns fail_create_window off, without which the second part would stop before the
  // web view. It comes before build so that the new app's first calls are in the list compared
  // below.
  testing::reset_recording_platform();
  app = build(nullptr);
  recording_platform().web_view_error = "scheme ipc is already registered";
  r = create_main_window(*app);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "runtime error: failed to create webview: scheme ipc is already registered");
  // The window already on screen is closed again, and it never enters the registry.
  EXPECT_THAT(
      recording_platform().calls,
      ElementsAre("create_event_loop", "install_menu_bar", "create_window main",
                  "create_web_view main https://dashboard.meridianwork.example/", "close_window main"));
  EXPECT_FALSE(app->has_window("main"));
  EXPECT_TRUE(log.empty());  // no exit request for a window that was never registered
}

}  // namespace
}  // namespace vantrel
