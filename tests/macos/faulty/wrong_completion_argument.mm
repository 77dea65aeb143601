// The open-panel completion handler takes a list of URLs, not one URL.
#import <WebKit/WebKit.h>

void finish(NSOpenPanel* panel, void (^completionHandler)(NSArray<NSURL*>* _Nullable)) {
  completionHandler([panel URL]);
}
