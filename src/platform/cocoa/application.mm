// The shared NSApplication and its main-thread loop. A loop pass runs when
// wake_event_loop() signals the run-loop source, and before the run loop goes
// to sleep after native events; nothing polls.
#import "platform/cocoa/cocoa_backend.hpp"

#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#include <atomic>
#include <cstdlib>

#include "app/fatal.hpp"

namespace vantrel::platform {
namespace cocoa {
namespace {

LoopHandler* g_handler = nullptr;
VantrelAppDelegate* g_delegate = nil;  // NSApplication holds its delegate weakly
CFRunLoopSourceRef g_wake_source = nullptr;
CFRunLoopObserverRef g_pass_observer = nullptr;
std::atomic<bool> g_launched{false};
bool g_in_pass = false;

void run_pass() {
  // A pass can open a nested run loop (a modal panel); its own wake-ups wait
  // for the outer pass to end.
  if (!g_launched || g_in_pass || !g_handler)
    return;
  g_in_pass = true;
  // Nothing may unwind into the run loop. A throw is a failure during an
  // ordinary pass: reported, and the process ends with the fatal status.
  try {
    g_handler->loop_pass();
  } catch (...) {
    g_in_pass = false;
    fatal_exit("a loop pass failed with " + current_exception_text());
  }
  g_in_pass = false;
}

void on_wake_source(void*) {
  run_pass();
}

void on_before_waiting(CFRunLoopObserverRef, CFRunLoopActivity, void*) {
  run_pass();
}

}  // namespace

LoopHandler& loop_handler() {
  return *g_handler;
}

void require_main_thread(const char* what) {
  if (![NSThread isMainThread])
    fatal_abort(std::string(what) + " must be called on the main thread");
}

void mark_launched() {
  g_launched = true;
  wake_event_loop();
}

}  // namespace cocoa

Result<void> create_event_loop(LoopHandler& handler) {
  cocoa::require_main_thread("create_event_loop");
  // The launch runs before AppKit has a loop of its own to drain what it
  // autoreleases.
  @autoreleasepool {
    // The first use of sharedApplication on our subclass makes the shared
    // instance an instance of it.
    NSApplication* app = [VantrelApplication sharedApplication];
    if (![app isKindOfClass:[VantrelApplication class]]) {
      return make_error("Runtime", "the shared NSApplication already exists and is not the shell's own");
    }
    cocoa::g_handler = &handler;
    cocoa::g_delegate = [[VantrelAppDelegate alloc] init];
    [app setDelegate:cocoa::g_delegate];

    CFRunLoopSourceContext context = {};
    context.perform = cocoa::on_wake_source;
    cocoa::g_wake_source = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
    cocoa::g_pass_observer = CFRunLoopObserverCreate(kCFAllocatorDefault, kCFRunLoopBeforeWaiting, true, 0,
                                                     cocoa::on_before_waiting, nullptr);
    if (!cocoa::g_wake_source || !cocoa::g_pass_observer) {
      return make_error("Runtime", "failed to create the run-loop source of the event loop");
    }
    CFRunLoopAddSource(CFRunLoopGetMain(), cocoa::g_wake_source, kCFRunLoopCommonModes);
    CFRunLoopAddObserver(CFRunLoopGetMain(), cocoa::g_pass_observer, kCFRunLoopCommonModes);
    return {};
  }
}

void run_event_loop() {
  cocoa::require_main_thread("run_event_loop");
  // AppKit drains a pool per event inside run; this one holds what run
  // itself autoreleases before the first event and after the last.
  @autoreleasepool {
    [NSApp run];
  }
}

void stop_event_loop() {
  cocoa::require_main_thread("stop_event_loop");
  [NSApp stop:nil];
  // stop: takes effect only after the next event; this one, at the head of the
  // queue, makes run return now.
  NSEvent* wake = [NSEvent otherEventWithType:NSEventTypeApplicationDefined
                                     location:NSZeroPoint
                                modifierFlags:0
                                    timestamp:0
                                 windowNumber:0
                                      context:nil
                                      subtype:0
                                        data1:0
                                        data2:0];
  if (wake)
    [NSApp postEvent:wake atStart:YES];
}

void wake_event_loop() {
  // Safe from any thread and before the loop runs: the source keeps the signal
  // until the loop serves it.
  if (!cocoa::g_wake_source)
    return;
  CFRunLoopSourceSignal(cocoa::g_wake_source);
  CFRunLoopWakeUp(CFRunLoopGetMain());
}

void set_regular_activation_policy() {
  [NSApp setActivationPolicy:NSApplicationActivationPolicyRegular];
}

void order_front_visible_windows() {
  for (NSWindow* window in [NSApp windows]) {
    if ([window isVisible])
      [window makeKeyAndOrderFront:nil];
  }
}

void activate_ignoring_other_apps() {
  [NSApp activateIgnoringOtherApps:YES];
}

void terminate_application() {
  cocoa::require_main_thread("terminate_application");
  // AppKit sends applicationWillTerminate: (the core's will_terminate) and ends
  // the process itself.
  [NSApp terminate:nil];
  // Not reached: no delegate method can cancel the termination.
  std::exit(0);
}

}  // namespace vantrel::platform

@implementation VantrelApplication

- (void)sendEvent:(NSEvent*)event {
  // AppKit does not send a key-up of a Command shortcut to the key window by
  // itself; the page would otherwise never see the key go up.
  if ([event type] == NSEventTypeKeyUp && ([event modifierFlags] & NSEventModifierFlagCommand) != 0) {
    if (NSWindow* key = [self keyWindow])
      [key sendEvent:event];
    return;
  }
  [super sendEvent:event];
}

@end
