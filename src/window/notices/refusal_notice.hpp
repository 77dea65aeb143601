// RefusalNotice: what the window tells the user when it refuses something the page asked for (a file, a
// second window, printing) or could not hand an outside address to the browser. The refusal itself stays
// as it was: nothing loads, saves or opens by itself. The notice only says so, and offers one way forward
// that runs on the user's click of its button alone.
//
// The texts are fixed here; the backends show them as plain text. The only part that comes from the page
// is the host of an address the launcher could not open.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/result.hpp"

namespace vantrel {

enum class Refusal {
  // A response the frame does not show: an attachment, or a type the engine cannot display, or a link
  // that asks to be downloaded.
  FileResponse,
  // A second window for an address that would load in this one (target=_blank, window.open).
  NewWindow,
  // The page's (or one of its frames') window.print.
  Print,
  // An outside address the system launcher failed to open, or could not be run for.
  LaunchFailed,
};

enum class NoticeAction {
  None,
  // Hands `address` to the launcher, the way an outside link goes.
  OpenInBrowser,
  // Loads `address` in the window; the navigation policy decides it like any other navigation.
  OpenHere,
  // Puts `address` on the clipboard.
  CopyLink,
};

// What a backend shows: the fixed message, a host as plain text (may be empty), and the label of the one
// action button (empty: no action button, only the dismiss button).
struct NoticeContent {
  std::string message;
  std::string detail;
  std::string button;
  bool operator==(const NoticeContent&) const = default;
};

struct Notice {
  // What was refused; none for a notice about the system the window runs on (the screen-reader notice).
  std::optional<Refusal> refusal;
  NoticeContent content;
  NoticeAction action = NoticeAction::None;
  // What the action acts on; empty when there is no action.
  std::string address;
};

inline constexpr std::string_view kFileNoticeText =
    "Vantrel doesn't save files. Open it in your browser to download it.";
inline constexpr std::string_view kNewWindowNoticeText = "Vantrel shows the dashboard in one window.";
inline constexpr std::string_view kPrintNoticeText =
    "Printing isn't available in Vantrel. Open this page in your browser to print it.";
inline constexpr std::string_view kLaunchFailedNoticeText =
    "Vantrel couldn't open this link in your browser.";
inline constexpr std::string_view kOpenInBrowserLabel = "Open in Browser";
inline constexpr std::string_view kOpenHereLabel = "Open Here";
inline constexpr std::string_view kCopyLinkLabel = "Copy Link";

// How long a notice stays unless dismissed, and the least time between two different notices.
inline constexpr std::chrono::milliseconds kNoticeDuration{8000};
// The duration of a notice that stays until the user closes it.
inline constexpr std::chrono::milliseconds kUntilClosed{0};
inline constexpr std::chrono::milliseconds kNewNoticeInterval{3000};

// The notice for `refusal` of `address_text` (the address the refusal concerns: the file's, the new
// window's, the printing page's, or the one the launcher failed on), or nothing when there is nothing to
// tell. `domain` and `sign_in_hosts` are the navigation policy's:
// - a file or a print offers "Open in Browser" only for an http(s) address; any other gets the text alone;
// - a new window is told only for an address the policy would load in the window (an outside one already
//   went to the browser), and "Open Here" offers that address;
// - a launch failure shows the address's host; "Copy Link" copies the address. An address without a host
//   shows no host.
std::optional<Notice> notice_for(Refusal refusal, std::string_view address_text, std::string_view domain,
                                 std::span<const std::string> sign_in_hosts = {});

// One notice at a time, and a page that refuses in a loop cannot flood the window: a notice that reads as
// the one on screen (the same refusal again, or another file) restarts its timer, and its button then acts
// on the latest address; a different one replaces the notice on screen only when the last new notice is at
// least kNewNoticeInterval old, and is dropped otherwise. With no notice on screen (it timed out, or the
// user dismissed it) every refusal is told at once.
class NoticePacing {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  enum class Step { ShowNew, Restart, Drop };

  explicit NoticePacing(Clock clock = [] { return std::chrono::steady_clock::now(); })
      : clock_(std::move(clock)) {}

  // What to do with `notice`, recorded as done. A notice that answers the user's own click on a notice's
  // button (the browser could not be opened) is not held back by the interval.
  Step offer(const Notice& notice, bool after_click = false);
  // The notice on screen went away (its time ran out, or the user dismissed it or used its button).
  void closed() { shown_.reset(); }

 private:
  Clock clock_;
  std::optional<Notice> shown_;
  std::optional<std::chrono::steady_clock::time_point> last_new_;
};

// Where a window's notices go and how their buttons act. Each member may be empty (then that step does
// nothing).
struct NoticeOutlet {
  // Shows `content` (replacing whatever notice is shown) for `duration` (kUntilClosed: until a button closes
  // it), or restarts the timer of the same notice. `on_button` runs on a click of the action button;
  // `on_closed` when the notice goes away by its timer, its dismiss button or its action button (before
  // `on_button` runs), but not when it is replaced.
  std::function<void(const NoticeContent& content, std::chrono::milliseconds duration,
                     std::function<void()> on_button, std::function<void()> on_closed)>
      show;
  // The same path an outside link takes (the launcher, and its failure notice).
  std::function<Result<void>(std::string address)> open_in_browser;
  std::function<void(std::string address)> load_here;
  std::function<void(std::string text)> copy;
  // The address of the page the window shows, as the engine has it; a print refusal that comes without
  // one (the page's own print call) refers to it.
  std::function<std::string()> current_address;
};

// The window's notices: decides, paces, shows and acts on the click. Shared, so that a click that comes
// after the window went away finds nothing to act on.
class RefusalNotices : public std::enable_shared_from_this<RefusalNotices> {
 public:
  RefusalNotices(
      std::string domain, std::vector<std::string> sign_in_hosts,
      NoticePacing::Clock clock = [] { return std::chrono::steady_clock::now(); })
      : domain_(std::move(domain)), sign_in_hosts_(std::move(sign_in_hosts)), pacing_(std::move(clock)) {}

  void set_outlet(NoticeOutlet outlet) { outlet_ = std::move(outlet); }

  // A refusal happened; tells the user when there is something to tell and the pacing allows.
  void refused(Refusal refusal, std::string_view address);
  // The launcher did not open `address`.
  void on_launch_failed(std::string_view address) { refused(Refusal::LaunchFailed, address); }
  // Tells the user what the system keeps from them, which no refusal of the page's says (the
  // screen-reader notice): shown at once whatever notice is on screen, for `duration`.
  void inform(const Notice& notice, std::chrono::milliseconds duration);

 private:
  void show(const Notice& notice, std::chrono::milliseconds duration);
  void act(const Notice& notice);

  std::string domain_;
  std::vector<std::string> sign_in_hosts_;
  NoticePacing pacing_;
  NoticeOutlet outlet_;
  bool acting_ = false;
  // The address the user last sent to the browser with a notice's button: the launcher reports on it
  // later, and its failure answers that click, so the pacing does not hold it back.
  std::optional<std::string> opened_by_click_;
  // Counts notices shown, so that a close reported for a notice already replaced is ignored.
  std::uint64_t generation_ = 0;
};

}  // namespace vantrel
