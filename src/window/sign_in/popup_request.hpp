// Sign-in pop-ups: identity providers' sign-in libraries open their page with window.open(…, name,
// "width=…,height=…"), wait for it to come back to the dashboard (or for it to post to window.opener), and
// close it. Such a request gets a small window of its own, related to the main one (same engine process,
// same website data, a working opener). Every other request for a new window is answered as before: an
// outside address goes to the browser, an address of the dashboard gets the window's notice.
//
// The rules are decided here; the backends only report what the engine asked and apply the answer.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.hpp"
#include "window/notices/refusal_notice.hpp"

namespace vantrel {

// The window features of a window.open call, as far as the engine reports them. Each is empty when the
// call did not name it (or the engine does not say).
struct WindowFeatures {
  std::optional<bool> popup = std::nullopt;
  std::optional<bool> location = std::nullopt;
  std::optional<bool> toolbar = std::nullopt;
  std::optional<bool> menubar = std::nullopt;
  std::optional<bool> resizable = std::nullopt;
  std::optional<bool> scrollbars = std::nullopt;
  std::optional<bool> status = std::nullopt;
  std::optional<double> width = std::nullopt;
  std::optional<double> height = std::nullopt;
};

// Whether the features ask for a pop-up rather than a plain new tab, by the HTML standard's rule: no
// feature at all is a tab; "popup" decides when given; otherwise a pop-up unless location and toolbar,
// menubar, resizable, scrollbars and status are all left on (unnamed bars count as off, since naming any
// feature turns the bars off; resizable counts as on).
bool asks_for_popup(const WindowFeatures& features);

// Where the request for a new window came from: a script (window.open), or a link or form with a target.
enum class NewViewOrigin { Script, LinkOrForm };

struct NewViewRequest {
  NewViewOrigin origin = NewViewOrigin::Script;
  bool popup_features = false;  // asks_for_popup of the call's features
  // The text of the first address the new window would show ("about:blank" when the script names none).
  std::string_view address;
};

enum class NewViewDecision {
  OpenPopup,      // a sign-in pop-up, related to the main window's web view
  NoneWhileOpen,  // a pop-up request while one is open: no window, nothing else
  Notice,         // no window; the main window's notice offers to open the address there
  OpenExternal,   // no window; the address goes to the browser
  Nothing,        // no window and nothing else (an address that leads nowhere)
};

// The request table. A pop-up opens only for a script's request with pop-up features whose first address
// is about:blank, or an https address that the navigation rule loads in the window (the domain, or a
// sign-in host), and only while no pop-up is open. Everything else: an outside http(s) address goes to the
// browser; an address that would load in the window gets the notice; anything else gets nothing.
NewViewDecision classify_new_view(const NewViewRequest& request, bool popup_open, std::string_view domain,
                                  std::span<const std::string> sign_in_hosts = {});

// What a pop-up does with a navigation of its own (any frame).
enum class PopupNavigation {
  Load,   // it proceeds
  Stay,   // it is cancelled and the pop-up stays where it is (an outside address went to the browser)
  Close,  // it is cancelled and the pop-up closes (what the address gets was done as for a new window)
};

// The size and place of the pop-up's window, in the screen's points, top-left origin.
struct PopupFrame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const PopupFrame&) const = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

inline constexpr double kPopupMinWidth = 400;
inline constexpr double kPopupMinHeight = 500;
inline constexpr double kPopupDefaultWidth = 500;
inline constexpr double kPopupDefaultHeight = 650;

// The page's width and height (the defaults where it names none), bounded to the minimum and to the
// screen; centred over the main window, then moved inside the screen.
PopupFrame popup_frame(const WindowFeatures& features, const Rect& main_window, const Rect& screen);

// The pop-up's title: there is no address bar, so the title names the host of the page it shows (as the
// parser serialises it: ASCII, so it cannot pass for another host), after a lock mark when the page came
// over https. The page's own title is never shown. An address without a host is shown whole.
std::string popup_title(std::string_view address);
inline constexpr std::string_view kPopupLockMark = "\xF0\x9F\x94\x92";  // U+1F512 LOCK

// The one sign-in pop-up of the main window: the request table applied, what is not a pop-up sent where
// it goes (browser or notice), and the pop-up's own navigations decided by the window's navigation rule.
class SignInPopups {
 public:
  struct Hooks {
    // Hands an outside address to the browser, the way an outside link goes.
    std::function<void(std::string address)> open_external;
    // Tells the main window of a refused new window (its notice offers "Open Here").
    std::function<void(Refusal refusal, std::string_view address)> report_refusal;
  };

  SignInPopups(std::string domain, std::vector<std::string> sign_in_hosts, Hooks hooks)
      : domain_(std::move(domain)), sign_in_hosts_(std::move(sign_in_hosts)), hooks_(std::move(hooks)) {}

  // The engine asks for a new window. True: make the pop-up's web view (it counts as open from now on).
  // False: no window; an outside address went to the browser and a dashboard address to the notice.
  bool on_new_view(const NewViewRequest& request);

  // For an engine that tells the features only once the new view exists: the request was answered as a
  // pop-up (on_new_view with popup_features true) and now its features are known. False: it was a tab after
  // all; the view is to be closed without showing it, and the request was answered as for a tab.
  bool on_features_known(const WindowFeatures& features);

  // A navigation of the pop-up (any frame) to `address`. Before the pop-up left about:blank, its first
  // real address must be one a pop-up may open with, or the pop-up closes; afterwards the window's
  // navigation rule holds (an outside address goes to the browser and the pop-up stays).
  PopupNavigation on_popup_navigation(std::string_view address);

  // The pop-up's window is gone (closed by its page, the opener, the user, or with the main window).
  void on_closed();

  bool popup_open() const { return open_; }

 private:
  // Does for a request that gets no window what its decision says.
  void answer_without_window(NewViewDecision decision, std::string_view address);

  std::string domain_;
  std::vector<std::string> sign_in_hosts_;
  Hooks hooks_;
  bool open_ = false;
  bool left_blank_ = false;
  NewViewOrigin pending_origin_ = NewViewOrigin::Script;
  std::string first_address_;
};

}  // namespace vantrel
