// Hand-written declarations of the WebKit (WKWebView) subset Vantrel's macOS backend uses, written from
// Apple's public documentation for the Linux syntax check only (see ../README.md). Not an SDK header: only
// what the backend calls is here, with the documented types, enum values, nullability and block signatures.
#pragma once

#include <AppKit/AppKit.h>
#include <Foundation/Foundation.h>

#pragma clang assume_nonnull begin

// These classes refer to each other in a circle: a script message points to its web view, and the
// web view is declared last because it needs the configuration and delegates. The forward names
// break that circle.
@class WKWebView, WKWebViewConfiguration, WKNavigation, WKDownload;

// Website data.
@interface WKWebsiteDataStore : NSObject
+ (WKWebsiteDataStore*)defaultDataStore;
// The getter is named isPersistent. NO means that the store keeps its data in memory and writes
// none to disk.
@property(readonly, getter=isPersistent) BOOL persistent;
@end

@interface WKPreferences : NSObject
@property BOOL tabFocusesLinks VANTREL_MACOS(10.12.3);
@end

// Frames, origins and content worlds.
@interface WKSecurityOrigin : NSObject
@property(readonly, copy) NSString* protocol;
@property(readonly, copy) NSString* host;
// Zero stands for the default port of the protocol, so an https page on port 443 reports 0. Map 0
// to the default before comparing with a port taken from a URL.
@property(readonly) NSInteger port;
@end

@interface WKFrameInfo : NSObject <NSCopying>
@property(readonly, getter=isMainFrame) BOOL mainFrame;
@property(readonly, copy) NSURLRequest* request;
// Use this rather than the request URL to tell who owns a frame: an about:blank frame can inherit
// the origin of the document that opened it, which its URL does not show.
@property(readonly) WKSecurityOrigin* securityOrigin;
@end

@interface WKContentWorld : NSObject
@property(class, readonly) WKContentWorld* pageWorld VANTREL_MACOS(11.0);
@end

// User scripts and messages from the page.
NS_ENUM(NSInteger, WKUserScriptInjectionTime){
    // At document start the script runs once the root element exists but before other content
    // loads, so page scripts can rely on what it defines. At document end the DOM is parsed,
    // though images and other subresources may still be loading.
    WKUserScriptInjectionTimeAtDocumentStart = 0,
    WKUserScriptInjectionTimeAtDocumentEnd = 1,
};

// With forMainFrameOnly set to NO the source is injected into subframes as well, including those
// from other origins.
@interface WKUserScript : NSObject <NSCopying>
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly;
@end

@interface WKScriptMessage : NSObject
@property(readonly, copy) id body;
// Weak, so it can be nil if the view goes away before the message is handled.
@property(nullable, readonly, weak) WKWebView* webView;
// Identifies the frame that posted the message. A subframe can post too, so a handler meant for
// the main page has to look at mainFrame and securityOrigin.
@property(readonly, copy) WKFrameInfo* frameInfo;
@property(readonly, copy) NSString* name;
@end

@class WKUserContentController;
// The content controller retains its handlers. If a handler also owns the web view, neither is
// freed until removeScriptMessageHandlerForName: breaks the cycle. Adding a second handler under a
// name already in use in the same world raises an exception.
@protocol WKScriptMessageHandler <NSObject>
@required
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message;
@end

@interface WKUserContentController : NSObject
- (void)addUserScript:(WKUserScript*)userScript;
- (void)addScriptMessageHandler:(id<WKScriptMessageHandler>)scriptMessageHandler name:(NSString*)name;
- (void)removeScriptMessageHandlerForName:(NSString*)name;
@end

// Private URL schemes.
@protocol WKURLSchemeTask <NSObject>
@property(readonly, copy) NSURLRequest* request;
- (void)didReceiveResponse:(NSURLResponse*)response;
- (void)didReceiveData:(NSData*)data;
- (void)didFinish;
- (void)didFailWithError:(NSError*)error;
@end

@protocol WKURLSchemeHandler <NSObject>
- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
@end

// Configuration.
NS_OPTIONS(NSUInteger, WKAudiovisualMediaTypes){
    // A bit mask: Audio is 1, Video is 2 and both together are 3. All sets every bit, so it does
    // not equal Audio | Video; test single types with &.
    WKAudiovisualMediaTypeNone = 0,
    WKAudiovisualMediaTypeAudio = 1 << 0,
    WKAudiovisualMediaTypeVideo = 1 << 1,
    WKAudiovisualMediaTypeAll = ~0UL,
};

// The web view copies its configuration when it is created, so scheme handlers and preferences
// objects must be set before that. Replacing them afterwards on the original object does not reach
// the view. setURLSchemeHandler:forURLScheme: raises for a scheme that WebKit handles itself, such
// as https, or one that already has a handler.
@interface WKWebViewConfiguration : NSObject <NSCopying>
@property(strong) WKWebsiteDataStore* websiteDataStore;
// The copied configuration still refers to this same controller, so scripts and handlers can be
// added or removed after the view exists.
@property(strong) WKUserContentController* userContentController;
@property(strong) WKPreferences* preferences;
// WKAudiovisualMediaTypeNone means no kind of media needs a gesture, which permits autoplay.
@property WKAudiovisualMediaTypes mediaTypesRequiringUserActionForPlayback VANTREL_MACOS(10.12);
- (void)setURLSchemeHandler:(nullable id<WKURLSchemeHandler>)urlSchemeHandler
               forURLScheme:(NSString*)urlScheme VANTREL_MACOS(10.13);
- (nullable id<WKURLSchemeHandler>)urlSchemeHandlerForURLScheme:(NSString*)urlScheme VANTREL_MACOS(10.13);
@end

// Navigation.
NS_ENUM(NSInteger, WKNavigationActionPolicy){
    // The delegate answers through its decisionHandler, which must be called exactly once, now or
    // later; WebKit raises an exception if the block is released uncalled. Download is guarded
    // separately because it is newer than the other two.
    WKNavigationActionPolicyCancel = 0,
    WKNavigationActionPolicyAllow = 1,
    WKNavigationActionPolicyDownload VANTREL_MACOS(11.3) = 2,
};

NS_ENUM(NSInteger, WKNavigationResponsePolicy){
    // The values match the action policy, but the type is separate, so C++ rejects an action
    // policy passed to a response handler.
    WKNavigationResponsePolicyCancel = 0,
    WKNavigationResponsePolicyAllow = 1,
    WKNavigationResponsePolicyDownload VANTREL_MACOS(11.3) = 2,
};

@interface WKNavigation : NSObject
@end

@interface WKNavigationAction : NSObject
@property(readonly, copy) WKFrameInfo* sourceFrame;
// Nil when the navigation asks for a new window, as with target="_blank". Reading mainFrame
// through nil gives NO, which looks like a subframe, so test for nil first.
@property(nullable, readonly, copy) WKFrameInfo* targetFrame;
@property(readonly, copy) NSURLRequest* request;
@property(readonly) BOOL shouldPerformDownload VANTREL_MACOS(11.3);
@end

@interface WKNavigationResponse : NSObject
@property(readonly, getter=isForMainFrame) BOOL forMainFrame;
// An NSHTTPURLResponse only for HTTP loads; check the class before asking for header fields.
@property(readonly, copy) NSURLResponse* response;
// NO means that WebKit cannot display the content, so allowing the response would not show a page.
@property(readonly) BOOL canShowMIMEType;
@end

@interface WKDownload : NSObject
@end

@protocol WKNavigationDelegate <NSObject>
@optional
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler;
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler;
- (void)webView:(WKWebView*)webView
    navigationAction:(WKNavigationAction*)navigationAction
   didBecomeDownload:(WKDownload*)download VANTREL_MACOS(11.3);
- (void)webView:(WKWebView*)webView
    navigationResponse:(WKNavigationResponse*)navigationResponse
     didBecomeDownload:(WKDownload*)download VANTREL_MACOS(11.3);
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView VANTREL_MACOS(10.11);
@end

// The user-interface delegate.
NS_ENUM(NSInteger, WKPermissionDecision){
    // Prompt leaves the question to the system's own dialog, while Grant and Deny settle it
    // without one. The availability mark after the closing brace covers the whole enum.
    WKPermissionDecisionPrompt = 0,
    WKPermissionDecisionGrant = 1,
    WKPermissionDecisionDeny = 2,
} VANTREL_MACOS(12.0);

NS_ENUM(NSInteger, WKMediaCaptureType){
    // Plain numbers, not flags: CameraAndMicrophone is 2 and Camera is 0, so a test with & would
    // miss the camera. Compare with each value.
    WKMediaCaptureTypeCamera = 0,
    WKMediaCaptureTypeMicrophone = 1,
    WKMediaCaptureTypeCameraAndMicrophone = 2,
} VANTREL_MACOS(12.0);

@interface WKWindowFeatures : NSObject
@end

@interface WKOpenPanelParameters : NSObject
@property(readonly) BOOL allowsDirectories VANTREL_MACOS(10.13.4);
// When NO, the panel should return at most one URL. Its completion handler must be called even if
// the user cancels, and nil then means that no file was chosen.
@property(readonly) BOOL allowsMultipleSelection;
@end

@protocol WKUIDelegate <NSObject>
@optional
- (nullable WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures;
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler
    VANTREL_MACOS(12.0);
- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* _Nullable URLs))completionHandler VANTREL_MACOS(10.12);
@end

// The web view.
@interface WKWebView : NSView
- (instancetype)initWithFrame:(CGRect)frame
                configuration:(WKWebViewConfiguration*)configuration NS_DESIGNATED_INITIALIZER;
// Returns a copy, so setting a property on the result does not change the running view.
@property(readonly, copy) WKWebViewConfiguration* configuration;
// Both delegates are weak. Something else must hold them, or they become nil and the callbacks
// stop without an error, leaving WebKit's default behavior in place.
@property(nullable, weak) id<WKNavigationDelegate> navigationDelegate;
@property(nullable, weak) id<WKUIDelegate> UIDelegate;
// Nil until a load has begun, so callers cannot assume a URL on a fresh view.
@property(nullable, readonly, copy) NSURL* URL;
@property BOOL allowsBackForwardNavigationGestures;
@property BOOL allowsLinkPreview;
- (nullable WKNavigation*)loadRequest:(NSURLRequest*)request;
- (nullable WKNavigation*)loadHTMLString:(NSString*)string baseURL:(nullable NSURL*)baseURL;
- (nullable WKNavigation*)reload;
- (void)evaluateJavaScript:(NSString*)javaScriptString
         completionHandler:(void (^_Nullable)(_Nullable id result, NSError* _Nullable error))completionHandler;
- (void)callAsyncJavaScript:(NSString*)functionBody
                  arguments:(nullable NSDictionary<NSString*, id>*)arguments
                    inFrame:(nullable WKFrameInfo*)frame
             inContentWorld:(WKContentWorld*)contentWorld
          completionHandler:(void (^_Nullable)(_Nullable id result, NSError* _Nullable error))completionHandler
    VANTREL_MACOS(11.0);
@end

#pragma clang assume_nonnull end
