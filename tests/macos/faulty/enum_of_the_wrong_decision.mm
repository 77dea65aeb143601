// A navigation-action decision answered with a navigation-response value.
#import <WebKit/WebKit.h>

void decide(void (^decisionHandler)(WKNavigationActionPolicy)) {
  decisionHandler(WKNavigationResponsePolicyAllow);
}
