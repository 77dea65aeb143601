// Hand-written declarations of the CoreFoundation subset Vantrel's macOS backend uses, written from
// Apple's public documentation for the Linux syntax check only (see ../README.md). Not an SDK header.
#pragma once

#include <stdbool.h>
#include <stdint.h>

// Attaches clang's availability attribute with a bare version token such as 10.15 or 10.12.3. When
// the deployment target is older than that version, clang can then warn about a use that no
// @available check guards, so a wrong number here silences or falsifies that warning.
#define VANTREL_MACOS(version) __attribute__((availability(macos, introduced = version)))

#ifdef __cplusplus
extern "C" {
#endif

#pragma clang assume_nonnull begin

typedef unsigned char Boolean;
typedef long CFIndex;
typedef unsigned long CFOptionFlags;
typedef double CFTimeInterval;
typedef const void* CFTypeRef;
// The CF handles point to structs that are never defined here, so code cannot look inside them,
// and mixing two kinds is a compile error. Each still converts to CFTypeRef implicitly, which is
// why one CFRelease serves them all.
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopSource* CFRunLoopSourceRef;
typedef struct __CFRunLoopObserver* CFRunLoopObserverRef;
typedef CFStringRef CFRunLoopMode;

// Inside the assume_nonnull region a plain pointer counts as non-null, so this one is marked by
// hand: the default allocator is a null pointer.
extern const CFAllocatorRef _Nullable kCFAllocatorDefault;
// A source or observer added under the common modes is served in every mode registered as common,
// so it keeps running while AppKit tracks a menu or a resize. Under the default mode alone it
// would stall there.
extern const CFRunLoopMode kCFRunLoopCommonModes;
extern const CFRunLoopMode kCFRunLoopDefaultMode;

// Balances one Create or Copy call. The argument must not be null, so check a nullable Create
// result before releasing it.
void CFRelease(CFTypeRef cf);


// CFRunLoopActivity
typedef CFOptionFlags CFRunLoopActivity;
// Single bits that combine into the activities mask of an observer, for example BeforeWaiting |
// Exit = 0x20 | 0x80 = 0xA0. The numbering skips bits 3 and 4.
enum : CFOptionFlags {
  kCFRunLoopEntry = (1UL << 0),
  kCFRunLoopBeforeTimers = (1UL << 1),
  kCFRunLoopBeforeSources = (1UL << 2),
  kCFRunLoopBeforeWaiting = (1UL << 5),
  kCFRunLoopAfterWaiting = (1UL << 6),
  kCFRunLoopExit = (1UL << 7),
  kCFRunLoopAllActivities = 0x0FFFFFFFUL
};

// The create call copies this struct, so it may live on the stack, but info must stay valid as
// long as callbacks can run. With retain and release left null, the owner has to guarantee that
// lifetime.
typedef struct {
  CFIndex version;
  void* _Nullable info;
  const void* _Nullable (*_Nullable retain)(const void* _Nullable info);
  void (*_Nullable release)(const void* _Nullable info);
  CFStringRef _Nonnull (*_Nullable copyDescription)(const void* _Nullable info);
  Boolean (*_Nullable equal)(const void* _Nullable info1, const void* _Nullable info2);
  CFOptionFlags (*_Nullable hash)(const void* _Nullable info);
  void (*_Nullable schedule)(void* _Nullable info, CFRunLoopRef rl, CFRunLoopMode mode);
  void (*_Nullable cancel)(void* _Nullable info, CFRunLoopRef rl, CFRunLoopMode mode);
  void (*_Nullable perform)(void* _Nullable info);
} CFRunLoopSourceContext;

typedef struct {
  CFIndex version;
  void* _Nullable info;
  const void* _Nullable (*_Nullable retain)(const void* _Nullable info);
  void (*_Nullable release)(const void* _Nullable info);
  CFStringRef _Nonnull (*_Nullable copyDescription)(const void* _Nullable info);
} CFRunLoopObserverContext;

typedef void (*CFRunLoopObserverCallBack)(CFRunLoopObserverRef observer, CFRunLoopActivity activity,
                                          void* _Nullable info);

// The two Get functions return borrowed references, which the caller must not release.
CFRunLoopRef CFRunLoopGetMain(void);
CFRunLoopRef CFRunLoopGetCurrent(void);
void CFRunLoopWakeUp(CFRunLoopRef rl);

// Returns an owned reference or null; adding the source to a loop makes the loop retain it
// separately.
CFRunLoopSourceRef _Nullable CFRunLoopSourceCreate(CFAllocatorRef _Nullable allocator, CFIndex order,
                                                   CFRunLoopSourceContext* context);
void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
// Only marks the source as pending. A loop that sleeps does not notice until something wakes it,
// so a signal from another thread is followed by CFRunLoopWakeUp.
void CFRunLoopSourceSignal(CFRunLoopSourceRef source);

// With repeats false the observer is invalidated after its first callout. Among observers of the
// same activity, a lower order runs first.
CFRunLoopObserverRef _Nullable CFRunLoopObserverCreate(CFAllocatorRef _Nullable allocator,
                                                       CFOptionFlags activities, Boolean repeats, CFIndex order,
                                                       CFRunLoopObserverCallBack callout,
                                                       CFRunLoopObserverContext* _Nullable context);
void CFRunLoopAddObserver(CFRunLoopRef rl, CFRunLoopObserverRef observer, CFRunLoopMode mode);

#pragma clang assume_nonnull end

#ifdef __cplusplus
}
#endif
