// Hand-written declarations of the AppKit subset Vantrel's macOS backend uses, written from Apple's public
// documentation for the Linux syntax check only (see ../README.md). Not an SDK header: only what the
// backend calls is here, with the documented types, enum values, nullability and block signatures.
#pragma once

#include <Foundation/Foundation.h>

#pragma clang assume_nonnull begin

@class NSWindow, NSView, NSMenu, NSMenuItem, NSEvent, NSImage, NSScreen, NSPasteboard, NSAppearance,
    NSGraphicsContext;

// Events.
NS_ENUM(NSUInteger, NSEventType){
    // The numbers are AppKit's own, with gaps such as 6 to 9 where types are left out, so an added
    // type takes its documented number and not the next free one.
    NSEventTypeLeftMouseDown = 1,   NSEventTypeLeftMouseUp = 2,  NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,    NSEventTypeMouseMoved = 5,   NSEventTypeKeyDown = 10,
    NSEventTypeKeyUp = 11,          NSEventTypeFlagsChanged = 12, NSEventTypeAppKitDefined = 13,
    NSEventTypeSystemDefined = 14,  NSEventTypeApplicationDefined = 15, NSEventTypePeriodic = 16,
    NSEventTypeOtherMouseDown = 25, NSEventTypeOtherMouseUp = 26,
};

NS_OPTIONS(NSUInteger, NSEventModifierFlags){
    // Single bits to be combined: Shift with Command is 0x20000 | 0x100000 = 0x120000. The mask
    // keeps bits 16 to 31, so 0x120008 masked is 0x120000 again; compare after masking, because
    // the low bits depend on the device.
    NSEventModifierFlagCapsLock = 1 << 16, NSEventModifierFlagShift = 1 << 17,
    NSEventModifierFlagControl = 1 << 18,  NSEventModifierFlagOption = 1 << 19,
    NSEventModifierFlagCommand = 1 << 20,  NSEventModifierFlagNumericPad = 1 << 21,
    NSEventModifierFlagHelp = 1 << 22,     NSEventModifierFlagFunction = 1 << 23,
    NSEventModifierFlagDeviceIndependentFlagsMask = 0xffff0000UL,
};

@interface NSEvent : NSObject <NSCopying>
@property(readonly) NSEventType type;
@property(readonly) NSEventModifierFlags modifierFlags;
@property(readonly) NSTimeInterval timestamp;
@property(nullable, readonly, weak) NSWindow* window;
@property(readonly) NSInteger windowNumber;
// AppKit raises an exception when this is read from an event that is not a mouse event, so check
// type first.
@property(readonly) NSInteger clickCount;
@property(readonly) NSInteger buttonNumber;
// In the window's coordinates, with the origin at the bottom left; a view gets its own point
// through convertPoint:fromView: with nil.
@property(readonly) NSPoint locationInWindow;
// One bit for each button that is down now, whatever event is being handled: left and middle
// together give 1 + 4 = 5.
@property(class, readonly) NSUInteger pressedMouseButtons;
+ (nullable NSEvent*)otherEventWithType:(NSEventType)type
                               location:(NSPoint)location
                          modifierFlags:(NSEventModifierFlags)flags
                              timestamp:(NSTimeInterval)time
                           windowNumber:(NSInteger)wNum
                                context:(nullable NSGraphicsContext*)unusedPassNil
                                subtype:(short)subtype
                                  data1:(NSInteger)d1
                                  data2:(NSInteger)d2;
@end

// The responder chain.
@interface NSResponder : NSObject
@property(nullable, weak) NSResponder* nextResponder;
- (BOOL)performKeyEquivalent:(NSEvent*)event;
- (void)keyDown:(NSEvent*)event;
- (void)keyUp:(NSEvent*)event;
- (void)mouseDown:(NSEvent*)event;
- (void)mouseUp:(NSEvent*)event;
- (void)otherMouseDown:(NSEvent*)event;
- (void)otherMouseUp:(NSEvent*)event;
@end

// Dragging.
typedef NSString* NSPasteboardType;
// The property list of this type is an array of path strings, so the untyped result of
// propertyListForType: has to be cast, and nil has to be expected.
extern NSPasteboardType const NSFilenamesPboardType;

@interface NSPasteboard : NSObject
- (nullable id)propertyListForType:(NSPasteboardType)dataType;
@end

NS_OPTIONS(NSUInteger, NSDragOperation){
    // Bits, since a drag source can allow several: copy or move is 1 + 16 = 17. A destination that
    // returns 0 refuses the drop.
    NSDragOperationNone = 0, NSDragOperationCopy = 1, NSDragOperationLink = 2,
    NSDragOperationGeneric = 4, NSDragOperationPrivate = 8, NSDragOperationMove = 16,
    NSDragOperationDelete = 32,
};

@protocol NSDraggingInfo <NSObject>
@property(readonly) NSPasteboard* draggingPasteboard;
@property(readonly) NSPoint draggingLocation;
@end

@protocol NSDraggingDestination <NSObject>
@optional
- (NSDragOperation)draggingEntered:(id<NSDraggingInfo>)sender;
- (NSDragOperation)draggingUpdated:(id<NSDraggingInfo>)sender;
- (void)draggingExited:(nullable id<NSDraggingInfo>)sender;
- (BOOL)performDragOperation:(id<NSDraggingInfo>)sender;
@end

// Views.
NS_OPTIONS(NSUInteger, NSAutoresizingMaskOptions){
    // Width and height together, 2 + 16 = 18, let a view grow with its superview; with no bits set
    // it keeps its size.
    NSViewNotSizable = 0,  NSViewMinXMargin = 1,  NSViewWidthSizable = 2, NSViewMaxXMargin = 4,
    NSViewMinYMargin = 8, NSViewHeightSizable = 16, NSViewMaxYMargin = 32,
};

@interface NSView : NSResponder <NSDraggingDestination>
- (instancetype)initWithFrame:(NSRect)frameRect NS_DESIGNATED_INITIALIZER;
@property NSRect frame;
@property NSRect bounds;
// Nil while the view is in no window. The reference does not keep the window alive.
@property(nullable, readonly, unsafe_unretained) NSWindow* window;
// Read-only, so a subclass overrides the getter. Unflipped, y grows upwards: in a view 600 high, a
// point 100 below the top has y 500, and 100 when flipped.
@property(readonly, getter=isFlipped) BOOL flipped;
@property NSAutoresizingMaskOptions autoresizingMask;
@property(getter=isHidden) BOOL hidden;
- (void)addSubview:(NSView*)view;
- (NSPoint)convertPoint:(NSPoint)point fromView:(nullable NSView*)view;
- (void)registerForDraggedTypes:(NSArray<NSPasteboardType>*)newTypes;
- (BOOL)acceptsFirstMouse:(nullable NSEvent*)event;
@end

@interface NSAppearance : NSObject
@property(readonly, copy) NSString* name;
@end

// Windows.
NS_OPTIONS(NSUInteger, NSWindowStyleMask){
    // Borderless has no bit, so it cannot be tested with &. A titled window with the three usual
    // controls is 1 + 2 + 4 + 8 = 15.
    NSWindowStyleMaskBorderless = 0,         NSWindowStyleMaskTitled = 1 << 0,
    NSWindowStyleMaskClosable = 1 << 1,      NSWindowStyleMaskMiniaturizable = 1 << 2,
    NSWindowStyleMaskResizable = 1 << 3,     NSWindowStyleMaskFullSizeContentView = 1 << 15,
};

NS_ENUM(NSUInteger, NSBackingStoreType){
    NSBackingStoreRetained = 0,
    NSBackingStoreNonretained = 1,
    NSBackingStoreBuffered = 2,
};

NS_OPTIONS(NSUInteger, NSWindowCollectionBehavior){
    NSWindowCollectionBehaviorDefault = 0,
    NSWindowCollectionBehaviorCanJoinAllSpaces = 1 << 0,
    NSWindowCollectionBehaviorMoveToActiveSpace = 1 << 1,
    NSWindowCollectionBehaviorManaged = 1 << 2,
};

// The style and the window property that takes it both date from macOS 11.0, so a program that
// also runs on older systems needs an availability check around them.
NS_ENUM(NSInteger, NSTitlebarSeparatorStyle){
    NSTitlebarSeparatorStyleAutomatic = 0,
    NSTitlebarSeparatorStyleNone = 1,
    NSTitlebarSeparatorStyleLine = 2,
    NSTitlebarSeparatorStyleShadow = 3,
} VANTREL_MACOS(11.0);

// windowShouldClose: is asked by performClose: and the close button, while close skips it.
// windowWillClose: comes in both cases, so clean-up belongs there and a veto in the first.
@protocol NSWindowDelegate <NSObject>
@optional
- (BOOL)windowShouldClose:(NSWindow*)sender;
- (void)windowWillClose:(NSNotification*)notification;
@end

@interface NSWindow : NSResponder
- (instancetype)initWithContentRect:(NSRect)contentRect
                          styleMask:(NSWindowStyleMask)style
                            backing:(NSBackingStoreType)backingStoreType
                              defer:(BOOL)flag;
@property(copy) NSString* title;
// YES by default for a window made in code. Under ARC that release comes on top of ARC's own, so
// such a window needs NO before it is closed.
@property(getter=isReleasedWhenClosed) BOOL releasedWhenClosed;
@property BOOL acceptsMouseMovedEvents;
@property(class) BOOL allowsAutomaticWindowTabbing VANTREL_MACOS(10.12);
@property(nullable, strong) __kindof NSView* contentView;
// Weak, so something else has to hold the delegate; once it is gone its methods are silently no
// longer called.
@property(nullable, weak) id<NSWindowDelegate> delegate;
// Limits the frame, title bar included; a limit meant for the content has to go through
// frameRectForContentRect: first.
@property NSSize minSize;
@property(readonly) NSRect frame;
@property(readonly, strong) NSAppearance* effectiveAppearance VANTREL_MACOS(10.14);
@property NSWindowCollectionBehavior collectionBehavior;
@property NSTitlebarSeparatorStyle titlebarSeparatorStyle VANTREL_MACOS(11.0);
@property(readonly, getter=isVisible) BOOL visible;
@property(readonly) NSInteger windowNumber;
- (NSRect)contentRectForFrameRect:(NSRect)frameRect;
- (NSRect)frameRectForContentRect:(NSRect)contentRect;
- (void)center;
- (void)registerForDraggedTypes:(NSArray<NSPasteboardType>*)newTypes;
- (void)makeKeyAndOrderFront:(nullable id)sender;
- (void)orderOut:(nullable id)sender;
- (void)close;
- (void)performClose:(nullable id)sender;
- (void)performMiniaturize:(nullable id)sender;
- (void)performZoom:(nullable id)sender;
- (void)toggleFullScreen:(nullable id)sender;
- (BOOL)makeFirstResponder:(nullable NSResponder*)responder;
- (void)sendEvent:(NSEvent*)event;
@end

// The standard editing actions, as NSText declares them.
@interface NSText : NSView
- (void)cut:(nullable id)sender;
- (void)copy:(nullable id)sender;
- (void)paste:(nullable id)sender;
- (void)selectAll:(nullable id)sender;
@end

// Images and the About panel.
@interface NSImageRep : NSObject <NSCopying>
@end

typedef NSString* NSColorSpaceName;
extern NSColorSpaceName const NSDeviceRGBColorSpace;

NS_OPTIONS(NSUInteger, NSBitmapFormat){
    // A format of 0 means alpha last and premultiplied colours. RGBA whose colours are not
    // multiplied by alpha is 2.
    NSBitmapFormatAlphaFirst = 1 << 0,
    NSBitmapFormatAlphaNonpremultiplied = 1 << 1,
    NSBitmapFormatFloatingPointSamples = 1 << 2,
};

// With NULL planes the object allocates its own pixels, to be filled through bitmapData. Given
// planes are neither copied nor freed, so they have to outlive it. The sizes must agree: 32 by 32
// RGBA at 8 bits a sample has 4 samples and 32 bits a pixel and 128 bytes a row, 4096 in all. The
// result can be nil.
@interface NSBitmapImageRep : NSImageRep
- (nullable instancetype)initWithBitmapDataPlanes:(unsigned char* _Nullable* _Nullable)planes
                                       pixelsWide:(NSInteger)width
                                       pixelsHigh:(NSInteger)height
                                    bitsPerSample:(NSInteger)bps
                                  samplesPerPixel:(NSInteger)spp
                                         hasAlpha:(BOOL)alpha
                                         isPlanar:(BOOL)isPlanar
                                   colorSpaceName:(NSColorSpaceName)colorSpaceName
                                     bitmapFormat:(NSBitmapFormat)bitmapFormat
                                      bytesPerRow:(NSInteger)rBytes
                                     bitsPerPixel:(NSInteger)pBits;
@property(nullable, readonly) unsigned char* bitmapData;
@end

@interface NSImage : NSObject <NSCopying>
- (instancetype)initWithSize:(NSSize)size;
- (void)addRepresentation:(NSImageRep*)imageRep;
@end

typedef NSString* NSAboutPanelOptionKey;
extern NSAboutPanelOptionKey const NSAboutPanelOptionCredits VANTREL_MACOS(10.13);
extern NSAboutPanelOptionKey const NSAboutPanelOptionApplicationName VANTREL_MACOS(10.13);
extern NSAboutPanelOptionKey const NSAboutPanelOptionApplicationIcon VANTREL_MACOS(10.13);
// The build number, shown in brackets after ApplicationVersion, the version users know. A key left
// out is filled from the bundle where it can be.
extern NSAboutPanelOptionKey const NSAboutPanelOptionVersion VANTREL_MACOS(10.13);
extern NSAboutPanelOptionKey const NSAboutPanelOptionApplicationVersion VANTREL_MACOS(10.13);

// Menus.
typedef NSString* NSUserInterfaceItemIdentifier;

@interface NSMenu : NSObject <NSCopying>
- (instancetype)initWithTitle:(NSString*)title NS_DESIGNATED_INITIALIZER;
@property(copy) NSString* title;
// YES by default: AppKit then works out from an item's action and target whether it is enabled,
// and overrides what was set in enabled. NO leaves that to the program.
@property BOOL autoenablesItems;
@property(copy) NSArray<NSMenuItem*>* itemArray;
@property(readonly) NSInteger numberOfItems;
- (void)addItem:(NSMenuItem*)newItem;
- (BOOL)performKeyEquivalent:(NSEvent*)event;
@end

@interface NSMenuItem : NSObject <NSCopying>
+ (NSMenuItem*)separatorItem;
- (instancetype)initWithTitle:(NSString*)string
                       action:(nullable SEL)selector
                keyEquivalent:(NSString*)charCode NS_DESIGNATED_INITIALIZER;
@property(copy) NSString* title;
@property(nullable) SEL action;
// Nil sends the action along the responder chain, which is how cut: or paste: reach the focused
// view. The reference is weak, so a target needs another owner.
@property(nullable, weak) id target;
// An empty string means no shortcut. An uppercase letter implies Shift.
@property(copy) NSString* keyEquivalent;
// Command by default, so a shortcut without it needs this set to 0 or to other bits.
@property NSEventModifierFlags keyEquivalentModifierMask;
@property(getter=isEnabled) BOOL enabled;
@property(nullable, strong) NSMenu* submenu;
@property(nullable, strong) id representedObject;
@property(nullable, copy) NSUserInterfaceItemIdentifier identifier;
@end

// Panels.
static const NSModalResponse NSModalResponseCancel = 0;
static const NSModalResponse NSModalResponseOK = 1;

@interface NSSavePanel : NSWindow
- (NSModalResponse)runModal;
@property(nullable, readonly, copy) NSURL* URL;
@end

@interface NSOpenPanel : NSSavePanel
+ (NSOpenPanel*)openPanel;
@property(readonly) NSArray<NSURL*>* URLs;
@property BOOL canChooseFiles;
@property BOOL canChooseDirectories;
@property BOOL allowsMultipleSelection;
@end

// The running application.
@interface NSRunningApplication : NSObject
@property(class, readonly) NSRunningApplication* currentApplication;
@property(nullable, readonly, copy) NSString* localizedName;
@end

// The application.
NS_ENUM(NSInteger, NSApplicationActivationPolicy){
    // A program started outside a bundle is not regular by default and has no Dock icon or menu
    // bar of its own until setActivationPolicy: is called.
    NSApplicationActivationPolicyRegular = 0,
    NSApplicationActivationPolicyAccessory = 1,
    NSApplicationActivationPolicyProhibited = 2,
};

@class NSApplication;

// terminate: leads to applicationWillTerminate: and then exits the process without returning from
// run, so last work belongs in that method.
@protocol NSApplicationDelegate <NSObject>
@optional
- (void)applicationDidFinishLaunching:(NSNotification*)notification;
- (void)applicationWillTerminate:(NSNotification*)notification;
- (void)application:(NSApplication*)application openURLs:(NSArray<NSURL*>*)urls VANTREL_MACOS(10.13);
- (BOOL)application:(NSApplication*)application willContinueUserActivityWithType:(NSString*)userActivityType;
- (BOOL)application:(NSApplication*)application
    continueUserActivity:(NSUserActivity*)userActivity
      restorationHandler:(void (^)(NSArray<id<NSUserActivityRestoring>>* restorableObjects))restorationHandler;
- (BOOL)applicationShouldHandleReopen:(NSApplication*)sender hasVisibleWindows:(BOOL)flag;
- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)app VANTREL_MACOS(12.0);
@end

@interface NSApplication : NSResponder
@property(class, readonly, strong) __kindof NSApplication* sharedApplication;
@property(nullable, weak) id<NSApplicationDelegate> delegate;
@property(readonly, copy) NSArray<NSWindow*>* windows;
@property(nullable, readonly, weak) NSWindow* keyWindow;
@property(nullable, strong) NSMenu* mainMenu;
@property(nullable, strong) NSMenu* windowsMenu;
@property(nullable, strong) NSMenu* helpMenu VANTREL_MACOS(10.6);
@property(nullable, strong) NSMenu* servicesMenu;
// stop: takes effect once an event has been handled, so a stop from outside event handling needs a
// posted event, such as one from otherEventWithType:, before run returns.
@property(getter=isRunning, readonly) BOOL running;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (void)activateIgnoringOtherApps:(BOOL)flag;
- (void)activate VANTREL_MACOS(14.0);
- (void)run;
- (void)stop:(nullable id)sender;
- (void)terminate:(nullable id)sender;
- (void)hide:(nullable id)sender;
- (void)hideOtherApplications:(nullable id)sender;
- (void)sendEvent:(NSEvent*)event;
- (void)postEvent:(NSEvent*)event atStart:(BOOL)flag;
- (void)orderFrontStandardAboutPanel:(nullable id)sender;
- (void)orderFrontStandardAboutPanelWithOptions:(NSDictionary<NSAboutPanelOptionKey, id>*)optionsDictionary;
@end

extern __kindof NSApplication* _Null_unspecified NSApp;

#pragma clang assume_nonnull end
