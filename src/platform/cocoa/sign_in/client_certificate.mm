// Client certificates on macOS: the keychain's identities (smart cards appear there through the system,
// which asks their PIN itself), narrowed to the issuers the server names. The core decides which one goes;
// the user's choice is the keychain's identity preference for the server, and the chooser is the system's
// identity panel, as a sheet on the window that asked.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/sign_in/client_certificate.hpp"

#import <Security/Security.h>
#import <SecurityInterface/SFChooseIdentityPanel.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#import "platform/cocoa/cocoa_backend.hpp"
#include "window/sign_in/client_certificates.hpp"

using Completion = void (^)(NSURLSessionAuthChallengeDisposition, NSURLCredential* _Nullable);

// Keeps the chooser's identities and the challenge's answer until the sheet ends; it keeps itself alive
// for that long.
@interface VantrelIdentityChooser : NSObject
- (instancetype)initWithIdentities:(NSArray*)identities
                        preference:(NSString*)preference
                        completion:(Completion)completion;
- (void)beginSheetForWindow:(NSWindow*)window host:(NSString*)host;
@end

@implementation VantrelIdentityChooser {
  NSArray* _identities;
  NSString* _preference;
  Completion _completion;
  SFChooseIdentityPanel* _panel;
  VantrelIdentityChooser* _keepAlive;
}

- (instancetype)initWithIdentities:(NSArray*)identities
                        preference:(NSString*)preference
                        completion:(Completion)completion {
  if ((self = [super init])) {
    _identities = identities;
    _preference = preference;
    _completion = completion;
  }
  return self;
}

- (void)beginSheetForWindow:(NSWindow*)window host:(NSString*)host {
  _keepAlive = self;
  _panel = [SFChooseIdentityPanel sharedChooseIdentityPanel];
  [_panel setAlternateButtonTitle:@"Cancel"];
  [_panel setInformativeText:@"Choose the certificate that identifies you to this server."];
  NSString* message = [NSString stringWithFormat:@"https://%@ asks for a certificate", host];
  if (window) {
    [_panel beginSheetForWindow:window
                  modalDelegate:self
                 didEndSelector:@selector(chooseIdentitySheetDidEnd:returnCode:contextInfo:)
                    contextInfo:nullptr
                     identities:_identities
                        message:message];
  } else {
    [self finish:[_panel runModalForIdentities:_identities message:message]];
  }
}

- (void)chooseIdentitySheetDidEnd:(NSWindow*)sheet
                       returnCode:(NSInteger)returnCode
                      contextInfo:(void*)contextInfo {
  (void)sheet;
  (void)contextInfo;
  [self finish:returnCode];
}

- (void)finish:(NSInteger)returnCode {
  SecIdentityRef identity = returnCode == NSModalResponseOK ? [_panel identity] : nullptr;
  Completion completion = _completion;
  _completion = nil;
  if (identity) {
    SecIdentitySetPreferred(identity, (__bridge CFStringRef)_preference, nullptr);
    completion(NSURLSessionAuthChallengeUseCredential,
               [NSURLCredential credentialWithIdentity:identity
                                          certificates:nil
                                           persistence:NSURLCredentialPersistenceForSession]);
  } else if (completion) {
    completion(NSURLSessionAuthChallengeUseCredential, nil);
  }
  _keepAlive = nil;
}

@end

namespace vantrel::platform::cocoa {
namespace {

std::chrono::system_clock::time_point time_of(NSNumber* absolute) {
  // Certificate times are seconds since the reference date of 2001.
  NSDate* date = [NSDate dateWithTimeIntervalSinceReferenceDate:[absolute doubleValue]];
  return std::chrono::system_clock::time_point{} +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(
             std::chrono::duration<double>([date timeIntervalSince1970]));
}

// An object identifier's content octets (as the keychain reports extended key usages) in dotted form.
std::string dotted_oid(NSData* der) {
  const auto* bytes = static_cast<const unsigned char*>([der bytes]);
  NSUInteger length = [der length];
  if (length == 0)
    return {};
  std::string text = std::to_string(bytes[0] / 40) + "." + std::to_string(bytes[0] % 40);
  unsigned long value = 0;
  for (NSUInteger i = 1; i < length; ++i) {
    value = (value << 7) | (bytes[i] & 0x7f);
    if (!(bytes[i] & 0x80)) {
      text += "." + std::to_string(value);
      value = 0;
    }
  }
  return text;
}

id value_of(NSDictionary* values, CFStringRef oid) {
  NSDictionary* entry = values[(__bridge NSString*)oid];
  return [entry isKindOfClass:[NSDictionary class]] ? entry[(__bridge NSString*)kSecPropertyKeyValue] : nil;
}

// The id of an identity for the core: its certificate's bytes, which the keychain can always give again.
std::string identity_id(SecCertificateRef certificate) {
  NSData* data = CFBridgingRelease(SecCertificateCopyData(certificate));
  return to_std_string([data base64EncodedStringWithOptions:0]);
}

CertificateCandidate facts_of(SecIdentityRef identity) {
  CertificateCandidate facts;
  SecCertificateRef raw = nullptr;
  if (SecIdentityCopyCertificate(identity, &raw) != errSecSuccess || !raw)
    return facts;
  id certificate = CFBridgingRelease(raw);
  SecCertificateRef ref = (__bridge SecCertificateRef)certificate;
  facts.id = identity_id(ref);
  facts.subject = to_std_string(CFBridgingRelease(SecCertificateCopySubjectSummary(ref)));
  facts.has_private_key = true;  // an identity is a certificate with its key
  NSArray* keys = @[
    (__bridge NSString*)kSecOIDX509V1ValidityNotBefore, (__bridge NSString*)kSecOIDX509V1ValidityNotAfter,
    (__bridge NSString*)kSecOIDExtendedKeyUsage, (__bridge NSString*)kSecOIDKeyUsage
  ];
  NSDictionary* values = CFBridgingRelease(SecCertificateCopyValues(ref, (__bridge CFArrayRef)keys, nullptr));
  id not_before = value_of(values, kSecOIDX509V1ValidityNotBefore);
  id not_after = value_of(values, kSecOIDX509V1ValidityNotAfter);
  if (![not_before isKindOfClass:[NSNumber class]] || ![not_after isKindOfClass:[NSNumber class]])
    return facts;  // no validity read: it never fits
  facts.not_before = time_of(not_before);
  facts.not_after = time_of(not_after);
  id usages = value_of(values, kSecOIDExtendedKeyUsage);
  if ([usages isKindOfClass:[NSArray class]]) {
    std::vector<std::string> oids;
    for (id usage in usages) {
      if ([usage isKindOfClass:[NSData class]])
        oids.push_back(dotted_oid(usage));
    }
    facts.extended_key_usages = oids;
  }
  id key_usage = value_of(values, kSecOIDKeyUsage);
  if ([key_usage isKindOfClass:[NSNumber class]])
    facts.digital_signature = ([key_usage unsignedIntValue] & kSecKeyUsageDigitalSignature) != 0;
  return facts;
}

NSArray* keychain_identities(NSArray<NSData*>* _Nullable issuers) {
  NSMutableDictionary* query = [@{
    (__bridge NSString*)kSecClass : (__bridge NSString*)kSecClassIdentity,
    (__bridge NSString*)kSecMatchLimit : (__bridge NSString*)kSecMatchLimitAll,
    (__bridge NSString*)kSecReturnRef : @YES,
  } mutableCopy];
  if ([issuers count] > 0)
    query[(__bridge NSString*)kSecMatchIssuers] = issuers;
  CFTypeRef found = nullptr;
  if (SecItemCopyMatching((__bridge CFDictionaryRef)query, &found) != errSecSuccess || !found)
    return @[];
  id result = CFBridgingRelease(found);
  return [result isKindOfClass:[NSArray class]] ? result : @[];
}

NSURLCredential* credential_for(id identity) {
  return [NSURLCredential credentialWithIdentity:(__bridge SecIdentityRef)identity
                                    certificates:nil
                                     persistence:NSURLCredentialPersistenceForSession];
}

}  // namespace

void answer_client_certificate_challenge(WKWebView* web_view, NSURLAuthenticationChallenge* challenge,
                                         const std::shared_ptr<ClientCertificates>& core,
                                         Completion completion) {
  NSURLProtectionSpace* space = [challenge protectionSpace];
  CertificateChallenge asked;
  asked.scheme = to_std_string([space protocol]);
  asked.host = to_std_string([space host]);
  asked.port = static_cast<std::uint16_t>([space port]);
  // The system asks a smart card's PIN itself, for every request.
  asked.pin_can_be_asked = true;
  // No certificate goes: a server that requires one ends the handshake, and the load's failure says why.
  auto without = ^{
    completion(NSURLSessionAuthChallengeUseCredential, nil);
  };
  try {
    if (!core || !core->may_go_to(asked)) {
      without();
      return;
    }
    NSArray* identities = keychain_identities([space distinguishedNames]);
    std::vector<CertificateCandidate> candidates;
    for (id identity in identities)
      candidates.push_back(facts_of((__bridge SecIdentityRef)identity));

    NSString* preference = to_ns_string("https://" + certificate_choice_key(asked) + "/");
    std::optional<std::string> remembered;
    if (SecIdentityRef preferred = SecIdentityCopyPreferred(
            (__bridge CFStringRef)preference, nullptr, (__bridge CFArrayRef)[space distinguishedNames])) {
      remembered = facts_of(preferred).id;
      CFRelease(preferred);
    }
    CertificateDecision decision = core->decide(asked, candidates, remembered);
    switch (decision.answer) {
      case CertificateAnswer::NotAllowed:
      case CertificateAnswer::NoneFits:
        without();
        return;
      case CertificateAnswer::Use:
        for (NSUInteger i = 0; i < [identities count]; ++i) {
          if (candidates[i].id == decision.id) {
            completion(NSURLSessionAuthChallengeUseCredential, credential_for(identities[i]));
            return;
          }
        }
        without();
        return;
      case CertificateAnswer::Choose:
        break;
    }
    NSMutableArray* choices = [NSMutableArray array];
    for (std::size_t index : decision.choices)
      [choices addObject:identities[index]];
    VantrelIdentityChooser* chooser = [[VantrelIdentityChooser alloc] initWithIdentities:choices
                                                                              preference:preference
                                                                              completion:completion];
    [chooser beginSheetForWindow:[web_view window] host:[space host]];
  } catch (...) {
    without();
  }
}

}  // namespace vantrel::platform::cocoa
