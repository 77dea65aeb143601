// The notice on macOS: a bar over the top of the web view, pinned to the
// window's content layout guide. The window's content view covers the whole
// frame (the title bar is drawn over the page), so the guide's top edge is the
// bottom of the title bar: the bar sits just below it, where its text shows in
// full and a click reaches its buttons instead of dragging the window. It
// neither moves the page nor takes keyboard focus on a click; with full
// keyboard access Tab reaches its buttons after the page, and Escape dismisses
// it. VoiceOver announces it. Its texts are set as plain strings, never parsed
// as markup.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <functional>
#include <utility>

#include "platform/notice.hpp"

namespace {

void run_guarded(const std::function<void()>& step) {
  if (!step)
    return;
  // Nothing the core throws may leave an AppKit callback.
  try {
    step();
  } catch (...) {
  }
}

constexpr CGFloat kBarHeight = 40;

bool is_escape(NSEvent* event) {
  return [[event charactersIgnoringModifiers] isEqualToString:@"\x1b"];
}

}  // namespace

@interface VantrelNoticeView : NSVisualEffectView
// The web view the bar lies over: after it in the keyboard loop, and where the
// keys go back to when the bar closes.
- (instancetype)initOverWebView:(WKWebView*)webView;
- (void)showContent:(const vantrel::NoticeContent&)content
           duration:(std::chrono::milliseconds)duration
           onButton:(std::function<void()>)onButton
           onClosed:(std::function<void()>)onClosed;
// Closes a notice that is shown, as its Dismiss button does; NO when none is.
- (BOOL)dismissShown;
@end

@implementation VantrelNoticeView {
  __weak WKWebView* _webView;
  NSTextField* _message;
  NSTextField* _detail;
  NSButton* _action;
  NSButton* _dismiss;
  NSTimer* _timer;
  bool _shown;
  vantrel::NoticeContent _content;
  std::function<void()> _onButton;
  std::function<void()> _onClosed;
}

- (instancetype)initOverWebView:(WKWebView*)webView {
  if ((self = [super initWithFrame:NSZeroRect])) {
    _webView = webView;
    // A material that follows the window's appearance, as the labels' colours
    // do: dark text on a light bar in Light Mode, light on dark in Dark Mode.
    [self setMaterial:NSVisualEffectMaterialHeaderView];
    [self setBlendingMode:NSVisualEffectBlendingModeWithinWindow];
    [self setState:NSVisualEffectStateActive];
    [self setTranslatesAutoresizingMaskIntoConstraints:NO];
    _message = [NSTextField labelWithString:@""];
    _detail = [NSTextField labelWithString:@""];
    [_detail setSelectable:NO];
    // Plain buttons: a click does not take the keyboard from the page, and
    // with full keyboard access on, Tab reaches them.
    _action = [NSButton buttonWithTitle:@"" target:self action:@selector(actionClicked:)];
    _dismiss = [NSButton buttonWithTitle:@"Dismiss" target:self action:@selector(dismissClicked:)];
    NSStackView* row = [NSStackView stackViewWithViews:@[ _message, _detail, _action, _dismiss ]];
    [row setOrientation:NSUserInterfaceLayoutOrientationHorizontal];
    [row setSpacing:12];
    [row setEdgeInsets:NSEdgeInsetsMake(6, 12, 6, 12)];
    [row setTranslatesAutoresizingMaskIntoConstraints:NO];
    [self addSubview:row];
    [NSLayoutConstraint activateConstraints:@[
      [[row leadingAnchor] constraintEqualToAnchor:[self leadingAnchor]],
      [[row trailingAnchor] constraintEqualToAnchor:[self trailingAnchor]],
      [[row topAnchor] constraintEqualToAnchor:[self topAnchor]],
      [[row bottomAnchor] constraintEqualToAnchor:[self bottomAnchor]],
      [[self heightAnchor] constraintEqualToConstant:kBarHeight],
    ]];
    // The page first, then the bar's buttons, then back to the page; hidden
    // buttons are passed over.
    [webView setNextKeyView:_action];
    [_action setNextKeyView:_dismiss];
    [_dismiss setNextKeyView:webView];
    [self setHidden:YES];
    [self setAccessibilityElement:YES];
    [self setAccessibilityRole:NSAccessibilityGroupRole];
    [self setAccessibilityLabel:@"Notice"];
    [self setAccessibilityIdentifier:@"vantrel-notice"];
  }
  return self;
}

- (void)showContent:(const vantrel::NoticeContent&)content
           duration:(std::chrono::milliseconds)duration
           onButton:(std::function<void()>)onButton
           onClosed:(std::function<void()>)onClosed {
  using vantrel::platform::cocoa::to_ns_string;
  bool fresh = !_shown || !(_content == content);
  if (fresh) {
    _content = content;
    [_message setStringValue:to_ns_string(content.message)];
    [_detail setStringValue:to_ns_string(content.detail)];
    [_detail setHidden:content.detail.empty()];
    [_action setTitle:to_ns_string(content.button)];
    [_action setHidden:content.button.empty()];
  }
  // A replaced notice is not closed: its callbacks are dropped unrun.
  _onButton = std::move(onButton);
  _onClosed = std::move(onClosed);
  _shown = true;
  [self setHidden:NO];
  [_timer invalidate];
  _timer = nil;
  __weak VantrelNoticeView* weakSelf = self;
  if (duration.count() > 0) {
    _timer = [NSTimer scheduledTimerWithTimeInterval:static_cast<double>(duration.count()) / 1000.0
                                             repeats:NO
                                               block:^(NSTimer*) {
                                                 [weakSelf closeClickingAction:false];
                                               }];
  } else {
    // A notice that stays until it is closed waits for the user: the keys go to its first button.
    [[self window] makeFirstResponder:content.button.empty() ? _dismiss : _action];
  }
  if (fresh) {
    NSString* spoken =
        to_ns_string(content.detail.empty() ? content.message : content.message + " " + content.detail);
    NSAccessibilityPostNotificationWithUserInfo(NSApp, NSAccessibilityAnnouncementRequestedNotification, @{
      NSAccessibilityAnnouncementKey : spoken,
      NSAccessibilityPriorityKey : @(NSAccessibilityPriorityHigh)
    });
  }
}

- (void)closeClickingAction:(bool)clickedAction {
  [_timer invalidate];
  _timer = nil;
  _shown = false;
  // Keys that were on one of the bar's buttons go back to the page.
  NSResponder* focus = [[self window] firstResponder];
  WKWebView* webView = _webView;
  if (webView && (focus == _action || focus == _dismiss))
    [[self window] makeFirstResponder:webView];
  [self setHidden:YES];
  auto onClosed = std::move(_onClosed);
  auto onButton = std::move(_onButton);
  _onClosed = nullptr;
  _onButton = nullptr;
  // The close first: the action may show a notice of its own.
  run_guarded(onClosed);
  if (clickedAction)
    run_guarded(onButton);
}

- (void)actionClicked:(id)sender {
  (void)sender;
  [self closeClickingAction:true];
}

- (void)dismissClicked:(id)sender {
  (void)sender;
  [self closeClickingAction:false];
}

- (BOOL)dismissShown {
  if (!_shown)
    return NO;
  [self closeClickingAction:false];
  return YES;
}

// Escape on one of the bar's buttons dismisses the notice.
- (void)keyDown:(NSEvent*)event {
  if (is_escape(event) && [self dismissShown])
    return;
  [super keyDown:event];
}

- (void)cancelOperation:(nullable id)sender {
  (void)sender;
  [self dismissShown];
}

@end

namespace vantrel::platform {
namespace {

// The window's web view, which the content view holds.
WKWebView* _Nullable web_view_of(NSWindow* _Nullable window) {
  for (NSView* view in [[window contentView] subviews]) {
    if ([view isKindOfClass:[WKWebView class]])
      return (WKWebView*)view;
  }
  return nil;
}

VantrelNoticeView* _Nullable existing_notice_view_of(NSWindow* _Nullable window) {
  for (NSView* view in [[window contentView] subviews]) {
    if ([view isKindOfClass:[VantrelNoticeView class]])
      return (VantrelNoticeView*)view;
  }
  return nil;
}

VantrelNoticeView* _Nullable notice_view_of(NSWindow* _Nullable window) {
  if (VantrelNoticeView* existing = existing_notice_view_of(window))
    return existing;
  NSView* content = [window contentView];
  WKWebView* web_view = web_view_of(window);
  if (!window || !content || !web_view)
    return nil;
  VantrelNoticeView* notice = [[VantrelNoticeView alloc] initOverWebView:web_view];
  [content addSubview:notice positioned:NSWindowAbove relativeTo:nil];
  // Below the title bar: the content layout guide is the part of the window
  // that the title bar does not cover, and follows it (full screen, a title
  // bar that changes height).
  id guide = [window contentLayoutGuide];
  if ([guide isKindOfClass:[NSLayoutGuide class]]) {
    NSLayoutGuide* layout = (NSLayoutGuide*)guide;
    [NSLayoutConstraint activateConstraints:@[
      [[notice topAnchor] constraintEqualToAnchor:[layout topAnchor]],
      [[notice leadingAnchor] constraintEqualToAnchor:[layout leadingAnchor]],
      [[notice trailingAnchor] constraintEqualToAnchor:[layout trailingAnchor]],
    ]];
  } else {
    // Without a guide, the content layout rectangle as it is now.
    NSRect layout = [content convertRect:[window contentLayoutRect] fromView:nil];
    CGFloat below_top = [content isFlipped] ? NSMinY(layout) : NSHeight([content bounds]) - NSMaxY(layout);
    [NSLayoutConstraint activateConstraints:@[
      [[notice topAnchor] constraintEqualToAnchor:[content topAnchor] constant:below_top],
      [[notice leadingAnchor] constraintEqualToAnchor:[content leadingAnchor]],
      [[notice trailingAnchor] constraintEqualToAnchor:[content trailingAnchor]],
    ]];
  }
  return notice;
}

}  // namespace

namespace cocoa {

bool dismiss_notice(NSWindow* _Nullable window) {
  return [existing_notice_view_of(window) dismissShown] == YES;
}

}  // namespace cocoa

void show_notice(WindowId window, const NoticeContent& content, std::chrono::milliseconds duration,
                 std::function<void()> on_button, std::function<void()> on_closed) {
  cocoa::require_main_thread("show_notice");
  VantrelNoticeView* notice = notice_view_of(cocoa::window_for_id(window));
  [notice showContent:content duration:duration onButton:std::move(on_button) onClosed:std::move(on_closed)];
}

void load_in_web_view(WindowId window, const std::string& address) {
  cocoa::require_main_thread("load_in_web_view");
  NSURL* url = [NSURL URLWithString:cocoa::to_ns_string(address)];
  WKWebView* web_view = web_view_of(cocoa::window_for_id(window));
  // The navigation delegate decides it like a link.
  if (url && web_view)
    [web_view loadRequest:[NSURLRequest requestWithURL:url]];
}

std::string web_view_address(WindowId window) {
  cocoa::require_main_thread("web_view_address");
  WKWebView* web_view = web_view_of(cocoa::window_for_id(window));
  NSString* text = web_view.URL.absoluteString;
  return text ? cocoa::to_std_string(text) : std::string();
}

void copy_to_clipboard(const std::string& text) {
  cocoa::require_main_thread("copy_to_clipboard");
  NSPasteboard* pasteboard = [NSPasteboard generalPasteboard];
  [pasteboard clearContents];
  [pasteboard setString:cocoa::to_ns_string(text) forType:NSPasteboardTypeString];
}

}  // namespace vantrel::platform
