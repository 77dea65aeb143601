// Compiles against the SDK without a diagnostic; whether it links depends only on the link line.
#import <Foundation/Foundation.h>
#import <WebKit/WebKit.h>

#if !__has_feature(objc_arc)
#error "built with -fobjc-arc"
#endif

int main() {
  @autoreleasepool {
    WKWebViewConfiguration* configuration = [[WKWebViewConfiguration alloc] init];
    return configuration == nil ? 1 : 0;
  }
}
