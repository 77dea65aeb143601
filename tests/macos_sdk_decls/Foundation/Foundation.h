// Hand-written declarations of the Foundation subset Vantrel's macOS backend uses, written from Apple's
// public documentation for the Linux syntax check only (see ../README.md). Not an SDK header: only what the
// backend calls is here, with the documented types, nullability and block signatures.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <stddef.h>
#include <stdint.h>

// Types and macros of the Objective-C base layer.
typedef bool BOOL;  // BOOL is bool on arm64 macOS
// The clang keywords, unlike 1 and 0, keep the boolean type in literals, so @YES boxes through
// numberWithBool: and serializes to JSON as true, not 1.
#define YES __objc_yes
#define NO __objc_no
#ifndef nil
// nullptr ties this definition to C++, so the header is meant for Objective-C++ sources.
#define nil nullptr
#endif
typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef double CGFloat;
typedef double NSTimeInterval;
typedef NSInteger NSModalResponse;

// Expands to an opaque enum typedef followed by the head of its definition; the use site supplies
// the braces and the semicolon. NS_ENUM(NSInteger, T){A = 0}; becomes "typedef enum T : NSInteger
// T; enum T : NSInteger {A = 0};". In C++ T stays a distinct type, so a plain integer needs a
// cast.
#define NS_ENUM(_type, _name) \
  typedef enum _name : _type _name; \
  enum _name : _type
// In C++ the option types are plain integers so that flags combine with "|" without casts.
#define NS_OPTIONS(_type, _name) \
  typedef _type _name; \
  enum : _type
#define NS_DESIGNATED_INITIALIZER __attribute__((objc_designated_initializer))
// Makes clang warn when an override does not call super.
#define NS_REQUIRES_SUPER __attribute__((objc_requires_super))
// Promises that the callee does not keep the block after it returns, so the block may use captured
// variables without outliving their scope.
#define NS_NOESCAPE __attribute__((noescape))

struct CGPoint {
  CGFloat x;
  CGFloat y;
};
struct CGSize {
  CGFloat width;
  CGFloat height;
};
// The members name CGPoint and CGSize without "struct" ahead of the typedefs below, which C++
// accepts and C does not.
struct CGRect {
  CGPoint origin;
  CGSize size;
};
typedef struct CGPoint CGPoint;
typedef struct CGSize CGSize;
typedef struct CGRect CGRect;
// Aliases, not new types: an NSRect passes unchanged to a method that takes a CGRect, such as the
// web view's initWithFrame:configuration:.
typedef CGPoint NSPoint;
typedef CGSize NSSize;
typedef CGRect NSRect;

extern const NSRect NSZeroRect;
extern const NSPoint NSZeroPoint;
// Defined inline because there is no library to link against. The arguments are origin, then size,
// not two corners: (10, 20, 300, 200) spans x from 10 to 310 and y from 20 to 220.
static inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
  NSRect r;
  r.origin.x = x;
  r.origin.y = y;
  r.size.width = w;
  r.size.height = h;
  return r;
}
static inline NSSize NSMakeSize(CGFloat w, CGFloat h) {
  NSSize s;
  s.width = w;
  s.height = h;
  return s;
}

#pragma clang assume_nonnull begin

// Forward declarations let the NSObject protocol mention NSString before its interface. The type
// parameters must agree in number with the full declarations further down.
@class NSString, NSArray<ObjectType>, NSDictionary<KeyType, ObjectType>, NSURL, NSData, NSError, NSNotification;

@protocol NSObject
- (BOOL)isEqual:(nullable id)object;
- (Class)class;
- (BOOL)isKindOfClass:(Class)aClass;
- (BOOL)respondsToSelector:(SEL)aSelector;
@property(readonly, copy) NSString* description;
@end

__attribute__((objc_root_class))
@interface NSObject <NSObject> {
  Class isa;
}
+ (instancetype)alloc;
+ (instancetype)new;
- (instancetype)init;
+ (BOOL)instancesRespondToSelector:(SEL)aSelector;
@end

// Key-value coding, used to set WebKit preferences by key.
@interface NSObject (NSKeyValueCoding)
- (nullable id)valueForKey:(NSString*)key;
- (void)setValue:(nullable id)value forKey:(NSString*)key;
@end

@protocol NSCopying
- (id)copyWithZone:(nullable void*)zone;
@end

typedef struct {
  // The for-in loop that clang generates uses this layout directly, so the order and types of the
  // members must stay. The loop starts with state at zero and calls the collection again until it
  // returns a count of 0.
  unsigned long state;
  id __unsafe_unretained _Nullable* _Nullable itemsPtr;
  // The loop compares the value behind this pointer with the one it saw first and raises an
  // exception if the collection was changed meanwhile.
  unsigned long* _Nullable mutationsPtr;
  unsigned long extra[5];
} NSFastEnumerationState;

@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState*)state
                                  objects:(id __unsafe_unretained _Nullable[_Nonnull])buffer
                                    count:(NSUInteger)len;
@end

typedef NSUInteger NSStringEncoding;
enum : NSStringEncoding { NSUTF8StringEncoding = 4 };

// The creating methods return nil when the bytes are not valid in the encoding, so text from
// outside needs a nil check. stringWithUTF8String: stops at the first zero byte, while
// initWithBytes:length:encoding: takes an explicit length and so accepts data without a
// terminator.
@interface NSString : NSObject <NSCopying>
+ (nullable instancetype)stringWithUTF8String:(const char*)nullTerminatedCString;
- (nullable instancetype)initWithBytes:(const void*)bytes
                                length:(NSUInteger)len
                              encoding:(NSStringEncoding)encoding;
- (nullable instancetype)initWithData:(NSData*)data encoding:(NSStringEncoding)encoding;
// The pointer belongs to the string and must not outlive it; copy the bytes to keep them. The
// attribute tells ARC that the result depends on the receiver's lifetime.
@property(nullable, readonly) const char* UTF8String __attribute__((objc_returns_inner_pointer));
// Counts UTF-16 units, not bytes or visible characters. An emoji outside the basic plane has
// length 2 but takes 4 bytes in UTF-8, so size buffers with lengthOfBytesUsingEncoding:.
@property(readonly) NSUInteger length;
- (NSUInteger)lengthOfBytesUsingEncoding:(NSStringEncoding)enc;
- (BOOL)isEqualToString:(NSString*)aString;
@end

@interface NSNumber : NSObject <NSCopying>
+ (NSNumber*)numberWithBool:(BOOL)value;
+ (NSNumber*)numberWithInt:(int)value;
+ (NSNumber*)numberWithUnsignedInt:(unsigned int)value;
+ (NSNumber*)numberWithLong:(long)value;
+ (NSNumber*)numberWithInteger:(NSInteger)value;
+ (NSNumber*)numberWithUnsignedInteger:(NSUInteger)value;
+ (NSNumber*)numberWithUnsignedLong:(unsigned long)value;
+ (NSNumber*)numberWithLongLong:(long long)value;
+ (NSNumber*)numberWithDouble:(double)value;
@property(readonly) BOOL boolValue;
@property(readonly) double doubleValue;
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSCopying, NSFastEnumeration>
+ (instancetype)array;
+ (instancetype)arrayWithObjects:(const ObjectType _Nonnull[_Nonnull])objects count:(NSUInteger)cnt;
// Valid indexes run from 0 to count - 1; others raise an exception. array[i] compiles to
// objectAtIndexedSubscript: and @[...] to arrayWithObjects:count:, so both are needed even where
// no code names them.
@property(readonly) NSUInteger count;
// Returns nil for an empty array, where objectAtIndex:0 would raise.
@property(nullable, nonatomic, readonly) ObjectType firstObject;
- (ObjectType)objectAtIndex:(NSUInteger)index;
- (ObjectType)objectAtIndexedSubscript:(NSUInteger)idx;
@end

@interface NSMutableArray<ObjectType> : NSArray<ObjectType>
- (void)addObject:(ObjectType)anObject;
@end

@interface NSDictionary<__covariant KeyType, __covariant ObjectType> : NSObject <NSCopying, NSFastEnumeration>
+ (instancetype)dictionary;
+ (instancetype)dictionaryWithObjects:(const ObjectType _Nonnull[_Nullable])objects
                              forKeys:(const KeyType<NSCopying> _Nonnull[_Nullable])keys
                                count:(NSUInteger)cnt;
// A lookup of an absent key returns nil instead of raising. Because nil cannot be stored as a
// value, JSON null arrives as an NSNull object and needs its own check.
@property(readonly) NSUInteger count;
- (nullable ObjectType)objectForKey:(KeyType)aKey;
- (nullable ObjectType)objectForKeyedSubscript:(KeyType)key;
@end

@interface NSMutableDictionary<KeyType, ObjectType> : NSDictionary<KeyType, ObjectType>
- (void)setObject:(ObjectType)anObject forKey:(KeyType<NSCopying>)aKey;
- (void)setObject:(nullable ObjectType)obj forKeyedSubscript:(KeyType<NSCopying>)key;
@end

@interface NSData : NSObject <NSCopying>
+ (instancetype)data;
+ (instancetype)dataWithBytes:(nullable const void*)bytes length:(NSUInteger)length;
@property(readonly) NSUInteger length;
// Points into the object's own storage, so it is valid only while the NSData lives. It may be null
// when length is 0.
@property(readonly) const void* bytes __attribute__((objc_returns_inner_pointer));
@end

@interface NSAttributedString : NSObject <NSCopying>
- (instancetype)initWithString:(NSString*)str;
@end

typedef NSString* NSErrorDomain;
@interface NSError : NSObject <NSCopying>
+ (instancetype)errorWithDomain:(NSErrorDomain)domain
                           code:(NSInteger)code
                       userInfo:(nullable NSDictionary<NSString*, id>*)dict;
// A code has meaning only together with its domain: -999 is a cancelled load under
// NSURLErrorDomain and may be something else under another domain. Compare domains with
// isEqualToString:, not by pointer.
@property(readonly, copy) NSErrorDomain domain;
@property(readonly) NSInteger code;
@property(readonly, copy) NSDictionary<NSString*, id>* userInfo;
@property(readonly, copy) NSString* localizedDescription;
@end

extern NSErrorDomain const NSURLErrorDomain;
// The first key holds an NSURL and the second a string. Either may be absent from userInfo, so a
// lookup can give nil.
extern NSString* const NSURLErrorFailingURLErrorKey;
extern NSString* const NSURLErrorFailingURLStringErrorKey;
enum : NSInteger {
  // Also reported when a load is stopped or replaced by a newer navigation, so it does not by
  // itself mean that the page failed.
  NSURLErrorCancelled = -999,
  NSURLErrorTimedOut = -1001,
  NSURLErrorCannotFindHost = -1003,
  NSURLErrorCannotConnectToHost = -1004,
  NSURLErrorNetworkConnectionLost = -1005,
  NSURLErrorDNSLookupFailed = -1006,
  NSURLErrorNotConnectedToInternet = -1009,
  NSURLErrorInternationalRoamingOff = -1018,
  NSURLErrorCallIsActive = -1019,
  NSURLErrorDataNotAllowed = -1020,
  // The TLS and certificate codes run without gaps from -1200 down to -1206. As they are negative,
  // a range test reads code <= -1200 && code >= -1206.
  NSURLErrorSecureConnectionFailed = -1200,
  NSURLErrorServerCertificateHasBadDate = -1201,
  NSURLErrorServerCertificateUntrusted = -1202,
  NSURLErrorServerCertificateHasUnknownRoot = -1203,
  NSURLErrorServerCertificateNotYetValid = -1204,
  NSURLErrorClientCertificateRejected = -1205,
  NSURLErrorClientCertificateRequired = -1206,
};

typedef NSString* NSExceptionName;
@interface NSException : NSObject <NSCopying>
@property(readonly, copy) NSExceptionName name;
@property(nullable, readonly, copy) NSString* reason;
@end

@interface NSURL : NSObject <NSCopying>
+ (nullable instancetype)URLWithString:(NSString*)URLString;
// URLWithString: returns nil for text it cannot parse, and a URL that parses may still lack parts:
// about:blank has the scheme "about" and a nil host. Check for nil before turning a part into a
// C++ string.
@property(nullable, readonly, copy) NSString* absoluteString;
@property(nullable, readonly, copy) NSString* scheme;
@property(nullable, readonly, copy) NSString* host;
@property(nullable, readonly, copy) NSString* path;
@end

@interface NSURLRequest : NSObject <NSCopying>
+ (instancetype)requestWithURL:(NSURL*)URL;
@property(nullable, readonly, copy) NSURL* URL;
@property(nullable, readonly, copy) NSString* HTTPMethod;
// Reading this dictionary directly depends on the spelling of the key, while
// valueForHTTPHeaderField: ignores case.
@property(nullable, readonly, copy) NSDictionary<NSString*, NSString*>* allHTTPHeaderFields;
- (nullable NSString*)valueForHTTPHeaderField:(NSString*)field;
// Nil when the request has no body, and also when the body is supplied as a stream.
@property(nullable, readonly, copy) NSData* HTTPBody;
@end

@interface NSMutableURLRequest : NSURLRequest
@property(copy) NSString* HTTPMethod;
@end

@interface NSURLResponse : NSObject <NSCopying>
@end

@interface NSHTTPURLResponse : NSURLResponse
- (nullable instancetype)initWithURL:(NSURL*)url
                          statusCode:(NSInteger)statusCode
                         HTTPVersion:(nullable NSString*)HTTPVersion
                        headerFields:(nullable NSDictionary<NSString*, NSString*>*)headerFields;
- (nullable NSString*)valueForHTTPHeaderField:(NSString*)field VANTREL_MACOS(10.15);
@end

typedef NSUInteger NSJSONWritingOptions;
// Flags add up as bits: SortedKeys | WithoutEscapingSlashes = 2 | 8 = 10. FragmentsAllowed permits
// a top-level string, number or null; without it, dataWithJSONObject:options:error: raises an
// exception for such a value instead of filling in error.
enum : NSJSONWritingOptions {
  NSJSONWritingPrettyPrinted = (1UL << 0),
  NSJSONWritingSortedKeys = (1UL << 1),
  NSJSONWritingFragmentsAllowed = (1UL << 2),
  NSJSONWritingWithoutEscapingSlashes = (1UL << 3)
};
typedef NSUInteger NSJSONReadingOptions;
// Without FragmentsAllowed, a text such as 42 or "a" fails to parse: the result is nil and error
// is set. By default the parsed containers are immutable.
enum : NSJSONReadingOptions {
  NSJSONReadingMutableContainers = (1UL << 0),
  NSJSONReadingMutableLeaves = (1UL << 1),
  NSJSONReadingFragmentsAllowed = (1UL << 2)
};

@interface NSJSONSerialization : NSObject
+ (BOOL)isValidJSONObject:(id)obj;
+ (nullable NSData*)dataWithJSONObject:(id)obj
                               options:(NSJSONWritingOptions)opt
                                 error:(NSError* _Nullable* _Nullable)error;
+ (nullable id)JSONObjectWithData:(NSData*)data
                          options:(NSJSONReadingOptions)opt
                            error:(NSError* _Nullable* _Nullable)error;
@end

@interface NSNotification : NSObject <NSCopying>
@property(readonly, copy) NSString* name;
@property(nullable, readonly, retain) id object;
@end

@interface NSTimer : NSObject
+ (NSTimer*)scheduledTimerWithTimeInterval:(NSTimeInterval)interval
                                   repeats:(BOOL)repeats
                                     block:(void (^)(NSTimer* timer))block VANTREL_MACOS(10.12);
- (void)invalidate;
@end

@interface NSThread : NSObject
@property(class, readonly) BOOL isMainThread;
@end

@protocol NSUserActivityRestoring <NSObject>
@end

extern NSString* const NSUserActivityTypeBrowsingWeb;

@interface NSUserActivity : NSObject
@property(readonly, copy) NSString* activityType;
// Nil for activities that carry no web page, so check activityType against
// NSUserActivityTypeBrowsingWeb and then this value.
@property(nullable, copy) NSURL* webpageURL;
@end

#pragma clang assume_nonnull end
