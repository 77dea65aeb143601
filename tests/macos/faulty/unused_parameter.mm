// The check uses the project's warning set as errors: an unused parameter is reported.
#import <Foundation/Foundation.h>

static int ignore(NSString* text) { return 0; }
int use() { return ignore(@"x"); }
