// Platform interface: the system web view inside a window.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/result.hpp"
#include "platform/window.hpp"
#include "window/notices/refusal_notice.hpp"
#include "window/recovery/crash_reload_policy.hpp"
#include "window/sign_in/credential_policy.hpp"

namespace vantrel {
class LoadRecovery;
class ClientCertificates;
class SignInPopups;
namespace window {
class NotificationCenter;
class PageBridge;
}  // namespace window
}  // namespace vantrel

namespace vantrel::platform {

struct WebViewSettings {
  std::string label;
  // The serialisation of the parsed start address; loaded with a plain GET.
  std::string start_url;
  // The application identifier, which names the persistent website-data store.
  std::string data_store_name;
  // Asked for every navigation action of every frame, the first load included, with the request URL's
  // text. True lets it proceed; false cancels it.
  std::function<bool(std::string_view url_text)> decide_navigation;
  // Asked when the page wants the camera or microphone, with the address of the requesting origin
  // (or of the top-level page where the engine gives no origin). True grants, false denies.
  std::function<bool(std::string_view origin_url)> allow_media_capture;
  // Asked each time the page's content process has ended, with whether the web view had committed a load
  // (so there is a page to reload). The answer says whether to reload or to load `start_url`, and after
  // what delay (zero: at once). Empty: at once, every time.
  std::function<CrashRecovery(bool page_committed)> recover_after_crash;
  // Told about what the web view refused that the user may want to know of: a file response or a link
  // to be downloaded (with its address), a new window the policy would have let load here (with its
  // address), a frame's print (with the page's address). The refusal stands either way. May be empty.
  std::function<void(Refusal refusal, std::string_view address)> report_refusal;
  // Who may receive a password (or a certificate) the web view is asked for: the organisation's https
  // hosts, and loopback http in the demo build. Challenges from anywhere else are refused unasked.
  CredentialScope credential_scope;
  // End-to-end builds only: the engine's simulated camera and microphone stand in for real devices.
  bool mock_capture_devices = false;
  // The scripts and call handling every page receives; may be null. Shared, so that it lives as long as
  // the web view that answers with it.
  std::shared_ptr<const window::PageBridge> bridge;
  // Told about failed main-frame loads, pages that arrive, retries and network changes; answers with the
  // page to show in place of a failed one and when to try again. May be null: the engine's own handling.
  std::shared_ptr<LoadRecovery> load_recovery;
  // Decides which client certificate a server that asks for one gets, and how often a token's PIN may be
  // tried. May be null: no certificate is ever sent.
  std::shared_ptr<ClientCertificates> client_certificates;
  // Asked for every new window the page wants; a sign-in pop-up it allows opens in a window of its own,
  // related to this web view (its opener). May be null: no new window ever opens, and the refusal is
  // reported as above.
  std::shared_ptr<SignInPopups> sign_in_popups;
  // The page's notifications and badge: the backend installs its script in the top document, hands it
  // the script's messages and the system's answers. May be null: no notifications.
  std::shared_ptr<window::NotificationCenter> notifications;
};

// Creates the web view as the whole content of `window` and starts loading `start_url`.
// On failure the error text is the engine's own description.
Result<void> create_web_view(WindowId window, const WebViewSettings& settings);

}  // namespace vantrel::platform
