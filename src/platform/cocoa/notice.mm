// The notice on macOS: a bar laid over the top edge of the web view (inside
// the window's content, so below the title bar), which neither moves the page
// nor takes keyboard focus, announced to VoiceOver. Its texts are set as plain
// strings, never parsed as markup.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <exception>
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
  } catch (const std::exception&) {
  }
}

constexpr CGFloat kBarHeight = 40;

}  // namespace

// Buttons that a click does not make first responder: the page keeps the keys.
@interface VantrelNoticeButton : NSButton
@end

@implementation VantrelNoticeButton
- (BOOL)acceptsFirstResponder {
  return NO;
}
@end

@interface VantrelNoticeView : NSVisualEffectView
- (void)showContent:(const vantrel::NoticeContent&)content
           duration:(std::chrono::milliseconds)duration
           onButton:(std::function<void()>)onButton
           onClosed:(std::function<void()>)onClosed;
@end

@implementation VantrelNoticeView {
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

- (instancetype)initWithFrame:(NSRect)frame {
  if ((self = [super initWithFrame:frame])) {
    [self setMaterial:NSVisualEffectMaterialHUDWindow];
    [self setBlendingMode:NSVisualEffectBlendingModeWithinWindow];
    [self setState:NSVisualEffectStateActive];
    [self setAutoresizingMask:NSViewWidthSizable | NSViewMinYMargin];
    _message = [NSTextField labelWithString:@""];
    _detail = [NSTextField labelWithString:@""];
    [_detail setSelectable:NO];
    _action = [VantrelNoticeButton buttonWithTitle:@"" target:self action:@selector(actionClicked:)];
    _dismiss = [VantrelNoticeButton buttonWithTitle:@"Dismiss" target:self action:@selector(dismissClicked:)];
    NSStackView* row = [NSStackView stackViewWithViews:@[ _message, _detail, _action, _dismiss ]];
    [row setOrientation:NSUserInterfaceLayoutOrientationHorizontal];
    [row setSpacing:12];
    [row setEdgeInsets:NSEdgeInsetsMake(6, 12, 6, 12)];
    [row setFrame:[self bounds]];
    [row setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
    [self addSubview:row];
    [self setHidden:YES];
    [self setAccessibilityRole:NSAccessibilityGroupRole];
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
  __weak VantrelNoticeView* weakSelf = self;
  _timer = [NSTimer scheduledTimerWithTimeInterval:static_cast<double>(duration.count()) / 1000.0
                                           repeats:NO
                                             block:^(NSTimer*) {
                                               [weakSelf closeClickingAction:false];
                                             }];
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

VantrelNoticeView* _Nullable notice_view_of(NSWindow* _Nullable window) {
  NSView* content = [window contentView];
  for (NSView* view in [content subviews]) {
    if ([view isKindOfClass:[VantrelNoticeView class]])
      return (VantrelNoticeView*)view;
  }
  if (!content || !web_view_of(window))
    return nil;
  NSRect bounds = [content bounds];
  // The content view is not flipped: the top edge is at the bounds' maximum y.
  NSRect frame = NSMakeRect(0, NSMaxY(bounds) - kBarHeight, NSWidth(bounds), kBarHeight);
  VantrelNoticeView* notice = [[VantrelNoticeView alloc] initWithFrame:frame];
  [content addSubview:notice positioned:NSWindowAbove relativeTo:nil];
  return notice;
}

}  // namespace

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
