// loadRequest: takes a request that must not be nil.
#import <WebKit/WebKit.h>

void load(WKWebView* webView) { [webView loadRequest:nil]; }
