// What create_main_window hands the web view besides the bridge: the camera/microphone host test, the
// crash-reload pacing, and no simulated devices in the product build.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/application.hpp"
#include "recording_platform.hpp"
#include "window/main_window.hpp"
#include "window/notices/screen_reader_notice.hpp"

namespace vantrel {
namespace {

// Builds an application and its main window on the recording platform, so the tests can call the
// callbacks the web view was given without a real web view.
class MainWindowWebView : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recording platform is shared by the whole test program; without the reset, web views of
    // earlier tests would still be listed and the count below would not be 1.
    testing::reset_recording_platform();
    auto built = Application::build(build_app_descriptor(EmbeddedAssets{}).value(),
                                    Application::Options{BridgeKey{"k"}, nullptr, {}});
    ASSERT_TRUE(built.ok());
    app = std::move(built).value();
    ASSERT_TRUE(create_main_window(*app).ok());
    ASSERT_EQ(testing::recording_platform().web_views.size(), 1u);
  }

  const platform::WebViewSettings& web() { return testing::recording_platform().web_views[0]; }

  // A member and not a local of SetUp, so the application is still alive while a test calls the
  // window's callbacks.
  std::unique_ptr<Application> app;
};

TEST_F(MainWindowWebView, CameraAndMicrophoneOnlyForTheOrganisationsHosts) {
  // The unit-test build's AllowedDomain is "meridianwork.example".
  struct Row {
    const char* origin;
    bool granted;
  };
  // The refused rows hold the domain where a plain text search would find it: as the front of a
  // longer host, as the end of another name, as the user part before "@", where the host is
  // outside.example, and in a file path.
  const Row rows[] = {
      {"https://dashboard.meridianwork.example/", true},
      {"https://meridianwork.example/", true},
      {"https://a.b.meridianwork.example:8443/page?x#y", true},
      {"https://DASHBOARD.MeridianWork.example/", true},  // hosts compare in their parsed, lower-case form
      {"https://outside.example/", false},
      {"https://meridianwork.example.outside.example/", false},
      {"https://notmeridianwork.example/", false},
      {"https://meridianwork.example@outside.example/", false},
      {"file:///home/user/meridianwork.example", false},
      {"about:blank", false},
      {"not a url", false},
      {"", false},
  };
  ASSERT_TRUE(web().allow_media_capture);
  for (const auto& row : rows)
    EXPECT_EQ(web().allow_media_capture(row.origin), row.granted) << row.origin;
}

TEST_F(MainWindowWebView, RecoveryAfterACrashAtOnceThenSpacedOut) {
  using Step = CrashRecovery::Step;
  ASSERT_TRUE(web().recover_after_crash);
  // The order of these calls matters: the same argument, true, gives one second and then two, so
  // the callback keeps count between calls.
  EXPECT_EQ(web().recover_after_crash(false),
            (CrashRecovery{Step::kLoadStartAddress, std::chrono::seconds(0)}));
  EXPECT_EQ(web().recover_after_crash(true), (CrashRecovery{Step::kReload, std::chrono::seconds(1)}));
  EXPECT_EQ(web().recover_after_crash(true), (CrashRecovery{Step::kReload, std::chrono::seconds(2)}));
}

TEST_F(MainWindowWebView, ProductBuildUsesRealCaptureDevices) {
  EXPECT_FALSE(web().mock_capture_devices);
}

TEST(MainWindowScreenReader, WatchedOnlyWherePagesAreOutOfReachAndToldOnceInTheWindow) {
  for (bool reachable : {true, false}) {
    testing::reset_recording_platform();
    auto& p = testing::recording_platform();
    // Set after the reset and before the window is created, since the watch is expected to exist
    // as soon as create_main_window returns.
    p.screen_readers_reach_pages = reachable;
    auto built = Application::build(build_app_descriptor(EmbeddedAssets{}).value(),
                                    Application::Options{BridgeKey{"k"}, nullptr, {}});
    ASSERT_TRUE(built.ok());
    auto app = std::move(built).value();
    ASSERT_TRUE(create_main_window(*app).ok());
    if (reachable) {
      EXPECT_TRUE(p.screen_reader_watches.empty());
      continue;
    }
    ASSERT_EQ(p.screen_reader_watches.size(), 1u);
    const std::string shown = "show_notice " + std::string(kScreenReaderNoticeText);
    // Counts afresh on each call, so it can be compared before and after every report.
    auto count = [&] { return std::count(p.calls.begin(), p.calls.end(), shown); };
    p.screen_reader_watches[0](false);
    EXPECT_EQ(count(), 0);
    p.screen_reader_watches[0](true);
    EXPECT_EQ(count(), 1);
    // The reader goes away and comes back; the count stays at 1 because the notice is shown once
    // per window, not once per change.
    p.screen_reader_watches[0](false);
    p.screen_reader_watches[0](true);
    EXPECT_EQ(count(), 1);
  }
}

}  // namespace
}  // namespace vantrel
