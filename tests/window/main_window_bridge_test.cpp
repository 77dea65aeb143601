// The main window's web view gets the page bridge of the application: its key, its grant tables.
#include <gtest/gtest.h>

#include "app/application.hpp"
#include "recording_platform.hpp"
#include "window/bridge/json_text.hpp"
#include "window/bridge/page_bridge.hpp"
#include "window/main_window.hpp"

namespace vantrel {
namespace {

TEST(MainWindowBridge, TheWebViewGetsABridgeWithTheApplicationsKey) {
  testing::reset_recording_platform();
  const std::string key = "rx/9Ce7}Ha0b[Qz!m#4T";
  auto app = Application::build(build_app_descriptor(EmbeddedAssets{}).value(),
                                Application::Options{BridgeKey{key}, nullptr, {}});
  ASSERT_TRUE(app.ok());
  ASSERT_TRUE(create_main_window(*app.value()).ok());
  ASSERT_EQ(testing::recording_platform().web_views.size(), 1u);
  auto bridge = testing::recording_platform().web_views[0].bridge;
  ASSERT_NE(bridge, nullptr);

  // The key of the application is the one the scripts carry and the answers check.
  EXPECT_NE(bridge->user_scripts()[2].find(window::json_quote(key)), std::string::npos);
  window::SchemeRequest request;
  request.method = "POST";
  request.url = "ipc://localhost/app_name";
  request.headers = {{"X-Vantrel-Key", key}};
  request.sender = {true, "https://dashboard.meridianwork.example", ""};
  auto answer = bridge->answer_scheme_request(request);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->body, "\"Command app_name not allowed by ACL\"");
}

}  // namespace
}  // namespace vantrel
