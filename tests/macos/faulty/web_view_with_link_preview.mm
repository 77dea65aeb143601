// A web view left with WebKit's default link previews: a force click on a link would show the linked page
// in a web view of WebKit's own, where no navigation rule applies. The compiler finds nothing wrong here;
// the compile check's link-preview rule must.
#import <WebKit/WebKit.h>

WKWebView* make_popup_view(WKWebViewConfiguration* configuration) {
  WKWebView* view = [[WKWebView alloc] initWithFrame:NSZeroRect configuration:configuration];
  [view setAllowsBackForwardNavigationGestures:NO];
  // [view setAllowsLinkPreview:NO];  (a comment sets nothing)
  return view;
}
