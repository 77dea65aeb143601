#include "window/main_window.hpp"

#include <memory>
#include <string>
#include <vector>

#include "app/build_config.hpp"
#include "platform/assistive_technology.hpp"
#include "platform/notice.hpp"
#include "window/bridge/page_bridge.hpp"
#include "window/navigation/external_opener.hpp"
#include "window/navigation/navigation_policy.hpp"
#include "window/notices/refusal_notice.hpp"
#include "window/notices/screen_reader_notice.hpp"
#include "window/notifications/notification_center.hpp"
#include "window/recovery/crash_reload_policy.hpp"
#include "window/recovery/load_recovery.hpp"
#include "window/sign_in/client_certificates.hpp"
#include "window/sign_in/credential_policy.hpp"
#include "window/sign_in/popup_request.hpp"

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
  // The notices live as long as the web view's hooks that own them; the launcher's failure is one of them.
  auto notices = std::make_shared<RefusalNotices>(std::string(build_config::kAllowedDomain), sign_in_hosts);
  std::weak_ptr<RefusalNotices> weak_notices = notices;
  // The launcher's outcome arrives later (on Linux the window goes on while it runs). The navigation was
  // cancelled either way; a failure only tells the user that the browser did not get the address.
  SystemOpener opener =
      system_opener([weak_notices](const std::string& address, const Result<void>& outcome) {
        if (outcome)
          return;
        if (auto owner = weak_notices.lock())
          owner->on_launch_failed(address);
      });
  auto open_in_browser = [opener = std::move(opener)](std::string address) -> Result<void> {
    opener(std::move(address));
    return {};
  };
  // The policy lives as long as the web view's navigation hook that owns it.
  auto policy = std::make_shared<NavigationPolicy>(std::string(build_config::kAllowedDomain), open_in_browser,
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
  web.client_certificates =
      std::make_shared<ClientCertificates>(std::string(build_config::kAllowedDomain), sign_in_hosts);
  web.report_refusal = [notices](Refusal refusal, std::string_view address) {
    notices->refused(refusal, address);
  };
  // Loopback http can only be the dashboard of the demo build: the build settings refuse it elsewhere.
  auto start_host = start->host();
  web.credential_scope =
      CredentialScope{std::string(build_config::kAllowedDomain), sign_in_hosts,
                      start->scheme() == "http" && start_host && is_loopback_host(*start_host)};
  web.mock_capture_devices = build_config::kMockCaptureDevices;
  web.sign_in_popups = std::make_shared<SignInPopups>(
      std::string(build_config::kAllowedDomain), sign_in_hosts,
      SignInPopups::Hooks{
          [open_in_browser](std::string address) { (void)open_in_browser(std::move(address)); },
          web.report_refusal});

  auto bridge = window::PageBridge::create(app.descriptor(), app.bridge_key(), std::string(kMainWindowLabel),
                                           std::string(kMainWindowLabel), {}, [weak_notices] {
                                             if (auto owner = weak_notices.lock())
                                               owner->refused(Refusal::Print, {});
                                           });
  if (!bridge)
    return bridge.error();
  web.bridge = std::move(bridge).value();

  window::NotificationConfig notify;
  notify.setting =
      build_config::kNotificationsOff ? window::NotificationSetting::kOff : window::NotificationSetting::kAsk;
  notify.allowed_domain = std::string(build_config::kAllowedDomain);
  notify.sign_in_hosts = sign_in_hosts;
  notify.dashboard_origin = start->origin();
  notify.key = app.bridge_key().text;
  web.notifications = std::make_shared<window::NotificationCenter>(std::move(notify));

  auto window = platform::create_window(main_window_settings());
  if (!window)
    return make_error("Runtime", "runtime error: failed to create window");

  platform::WindowId id = *window;
  notices->set_outlet(NoticeOutlet{
      [id](const NoticeContent& content, std::chrono::milliseconds duration, std::function<void()> on_button,
           std::function<void()> on_closed) {
        platform::show_notice(id, content, duration, std::move(on_button), std::move(on_closed));
      },
      open_in_browser, [id](const std::string& address) { platform::load_in_web_view(id, address); },
      [](const std::string& text) { platform::copy_to_clipboard(text); },
      [id] { return platform::web_view_address(id); }});

  if (auto r = platform::create_web_view(*window, web); !r) {
    platform::close_window(*window);
    return make_error("Runtime", "runtime error: failed to create webview: " + r.error().text());
  }
  app.register_window(std::string(kMainWindowLabel), *window);

  // Told in the notice bar, which exists from here on, and kept until the user closes it: where no
  // screen reader reaches the page, the notice is what its user needs before anything else.
  auto screen_reader =
      std::make_shared<ScreenReaderNotice>(platform::screen_readers_reach_pages(), start->href());
  if (screen_reader->needed()) {
    platform::watch_screen_reader([weak_notices, screen_reader](bool on) {
      auto notice = screen_reader->screen_reader(on);
      auto owner = weak_notices.lock();
      if (notice && owner)
        owner->inform(*notice, kUntilClosed);
    });
  }
  return {};
}

}  // namespace vantrel
