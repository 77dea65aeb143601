#include "window/main_window.hpp"

#include <memory>
#include <string>
#include <vector>

#include "app/build_config.hpp"
#include "window/crash_reload_policy.hpp"
#include "window/external_opener.hpp"
#include "window/load_recovery.hpp"
#include "window/navigation_policy.hpp"
#include "window/page_bridge.hpp"

namespace vantrel {

platform::WindowSettings main_window_settings() {
  return platform::WindowSettings{std::string(kMainWindowLabel), std::string(kMainWindowTitle),
                                  kMainWindowContentSize, kMainWindowMinSize};
}

Result<void> create_main_window(Application& app) {
  app.require_main_thread("create_main_window");
  auto start = url::parse(build_config::kDashboardUrl);
  if (!start) {
    return make_error("Url", "the dashboard address \"" + std::string(build_config::kDashboardUrl) +
                                 "\" is not a valid absolute URL");
  }

  const std::vector<std::string> sign_in_hosts(build_config::kSignInHosts.begin(),
                                               build_config::kSignInHosts.end());
  // A failure to open an outside address changes nothing in the window: the navigation was cancelled
  // either way.
  SystemOpener opener = system_opener([](const std::string&, Result<void>) {});
  // The policy lives as long as the web view's navigation hook that owns it.
  auto policy = std::make_shared<NavigationPolicy>(
      std::string(build_config::kAllowedDomain),
      [opener = std::move(opener)](std::string address) -> Result<void> {
        opener(std::move(address));
        return {};
      },
      sign_in_hosts);
  platform::WebViewSettings web;
  web.label = std::string(kMainWindowLabel);
  web.start_url = start->href();
  web.data_store_name = app.descriptor().settings.identifier;
  web.decide_navigation = [policy](std::string_view text) { return policy->allow_navigation_text(text); };
  // Camera and microphone follow the domain alone: a sign-in page loads in the window but gets no more
  // than any page outside the organisation would.
  web.allow_media_capture = [domain = std::string(build_config::kAllowedDomain)](std::string_view origin) {
    auto parsed = url::parse(origin);
    if (!parsed)
      return false;
    auto host = parsed->host();
    return host && host_is_allowed(*host, domain);
  };
  web.recover_after_crash = [crashes = std::make_shared<CrashReloadPolicy>()](bool page_committed) {
    return crashes->on_terminated(page_committed);
  };
  web.load_recovery = std::make_shared<LoadRecovery>(
      LoadSources{std::string(build_config::kAllowedDomain), sign_in_hosts, start->href()});
  web.mock_capture_devices = build_config::kMockCaptureDevices;

  auto bridge = window::PageBridge::create(app.descriptor(), app.bridge_key(), std::string(kMainWindowLabel),
                                           std::string(kMainWindowLabel));
  if (!bridge)
    return bridge.error();
  web.bridge = std::move(bridge).value();

  auto window = platform::create_window(main_window_settings());
  if (!window)
    return make_error("Runtime", "runtime error: failed to create window");

  if (auto r = platform::create_web_view(*window, web); !r) {
    platform::close_window(*window);
    return make_error("Runtime", "runtime error: failed to create webview: " + r.error().text());
  }
  app.register_window(std::string(kMainWindowLabel), *window);
  return {};
}

}  // namespace vantrel
