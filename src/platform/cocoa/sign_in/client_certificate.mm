// Client certificates on macOS: the keychain's identities (smart cards appear there through the system,
// which asks their PIN itself), narrowed to the issuers the server names. The core decides which one goes;
// the user's choice is the keychain's identity preference for the server, and the chooser is the system's
// identity panel, as a sheet on the window that asked. The challenge is held as the core's question from
// the moment it arrives, and the chooser waits its turn on the window's queue, so the completion handler
// is called once on every path, a closing window's included.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/sign_in/client_certificate.hpp"

#import <Security/Security.h>
#import <SecurityInterface/SFChooseIdentityPanel.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#import "platform/cocoa/cocoa_backend.hpp"
#include "window/sign_in/client_certificates.hpp"
#include "window/sign_in/engine_question.hpp"
#include "window/sign_in/question_queue.hpp"

using Completion = void (^)(NSURLSessionAuthChallengeDisposition, NSURLCredential* _Nullable);
using ChosenReply = vantrel::QuestionQueue::Reply<std::optional<vantrel::ChosenCertificate>>;

// One chooser on screen: an identity panel of its own (the shared panel would be taken over by the next
// window's chooser, and the first would never end), as a sheet on the window that asked. It keeps itself
// alive until its sheet ends, by the user or by its window's close.
@interface VantrelIdentityChooser : NSObject
- (instancetype)initWithIdentities:(NSArray*)identities;
// `done` gets the chosen identity, or nil, once.
- (void)beginSheetForWindow:(NSWindow*)window
                       host:(NSString*)host
                       done:(std::function<void(id _Nullable identity)>)done;
// Ends the sheet as cancelled.
- (void)endSheet;
@end

@implementation VantrelIdentityChooser {
  NSArray* _identities;
  SFChooseIdentityPanel* _panel;
  __weak NSWindow* _parent;
  std::function<void(id _Nullable)> _done;
  VantrelIdentityChooser* _keepAlive;
}

- (instancetype)initWithIdentities:(NSArray*)identities {
  if ((self = [super init]))
    _identities = identities;
  return self;
}

- (void)beginSheetForWindow:(NSWindow*)window
                       host:(NSString*)host
                       done:(std::function<void(id _Nullable identity)>)done {
  _keepAlive = self;
  _done = std::move(done);
  _parent = window;
  _panel = [[SFChooseIdentityPanel alloc] init];
  [_panel setAlternateButtonTitle:@"Cancel"];
  [_panel setInformativeText:@"Choose the certificate that identifies you to this server."];
  NSString* message = [NSString stringWithFormat:@"https://%@ asks for a certificate", host];
  [_panel beginSheetForWindow:window
                modalDelegate:self
               didEndSelector:@selector(chooseIdentitySheetDidEnd:returnCode:contextInfo:)
                  contextInfo:nullptr
                   identities:_identities
                      message:message];
}

- (void)chooseIdentitySheetDidEnd:(NSWindow*)sheet
                       returnCode:(NSInteger)returnCode
                      contextInfo:(void*)contextInfo {
  (void)sheet;
  (void)contextInfo;
  [self finish:returnCode];
}

- (void)endSheet {
  if (NSWindow* parent = _parent)
    [parent endSheet:_panel returnCode:NSModalResponseCancel];
  // Should the panel's end not have come through its delegate, it ends here.
  [self finish:NSModalResponseCancel];
}

- (void)finish:(NSInteger)returnCode {
  if (!_done)
    return;
  SecIdentityRef identity = returnCode == NSModalResponseOK ? [_panel identity] : nullptr;
  std::function<void(id _Nullable)> done = std::exchange(_done, nullptr);
  [_panel orderOut:nil];
  done((__bridge id)identity);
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

// The identities a challenge may be answered with, and their ids, filled in as the challenge is looked at.
struct Identities {
  NSArray* identities = @[];
  std::vector<std::string> ids;

  id _Nullable find(const std::string& id) const {
    for (std::size_t i = 0; i < ids.size() && i < [identities count]; ++i) {
      if (ids[i] == id)
        return identities[i];
    }
    return nil;
  }
};

// The challenge as the core's question: the identity of that id among the challenge's own, or none (the
// safe answer: a server that requires one ends the handshake, and the load's failure says why).
CertificateQuestion question_for(Completion completion, std::shared_ptr<const Identities> offered) {
  return CertificateQuestion([completion, offered](std::optional<ChosenCertificate> chosen) {
    id identity = chosen ? offered->find(chosen->id) : nil;
    completion(NSURLSessionAuthChallengeUseCredential, identity ? credential_for(identity) : nil);
  });
}

// The chooser, in its turn, on the web view's window. The user's choice becomes the keychain's identity
// preference for the server before it is used.
QuestionQueue::EndSheet show_chooser(WKWebView* web_view, NSArray* choices, NSString* host,
                                     NSString* preference, ChosenReply reply) {
  NSWindow* window = [web_view window];
  if (!window) {
    reply(std::nullopt);
    return {};
  }
  VantrelIdentityChooser* chooser = [[VantrelIdentityChooser alloc] initWithIdentities:choices];
  [chooser beginSheetForWindow:window
                          host:host
                          done:[reply, preference](id _Nullable identity) {
                            if (!identity || !reply.on_screen()) {
                              reply(std::nullopt);
                              return;
                            }
                            SecIdentityRef chosen = (__bridge SecIdentityRef)identity;
                            SecIdentitySetPreferred(chosen, (__bridge CFStringRef)preference, nullptr);
                            reply(ChosenCertificate{facts_of(chosen).id});
                          }];
  __weak VantrelIdentityChooser* shown = chooser;
  return [shown] { [shown endSheet]; };
}

}  // namespace

void answer_client_certificate_challenge(WKWebView* web_view, NSURLAuthenticationChallenge* challenge,
                                         const std::shared_ptr<ClientCertificates>& core,
                                         const std::shared_ptr<QuestionQueue>& questions,
                                         Completion completion) {
  // From here on the question answers the challenge, on every path.
  auto offered = std::make_shared<Identities>();
  CertificateQuestion question = question_for(completion, offered);
  NSURLProtectionSpace* space = [challenge protectionSpace];
  try {
    CertificateChallenge asked;
    asked.scheme = to_std_string([space protocol]);
    asked.host = to_std_string([space host]);
    asked.port = static_cast<std::uint16_t>([space port]);
    // The system asks a smart card's PIN itself, for every request.
    asked.pin_can_be_asked = true;
    if (!core || !core->may_go_to(asked)) {
      question.decline();
      return;
    }
    offered->identities = keychain_identities([space distinguishedNames]);
    std::vector<CertificateCandidate> candidates;
    for (id identity in offered->identities) {
      candidates.push_back(facts_of((__bridge SecIdentityRef)identity));
      offered->ids.push_back(candidates.back().id);
    }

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
        question.decline();
        return;
      case CertificateAnswer::Use:
        question.answer(ChosenCertificate{decision.id});
        return;
      case CertificateAnswer::Choose:
        break;
    }
    NSMutableArray* choices = [NSMutableArray array];
    for (std::size_t index : decision.choices)
      [choices addObject:offered->identities[index]];
    if (!questions) {
      question.decline();
      return;
    }
    __weak WKWebView* view = web_view;
    NSString* host = [space host];
    questions->ask<std::optional<ChosenCertificate>>(QuestionKey::certificate(asked), std::move(question),
                                                     [view, choices, host, preference](ChosenReply reply) {
                                                       return show_chooser(view, choices, host, preference,
                                                                           std::move(reply));
                                                     });
  } catch (...) {
    // The question, wherever it was, answered with no certificate.
  }
}

}  // namespace vantrel::platform::cocoa
