// HTTP authentication on macOS: the navigation delegate hands every challenge here. The core decides
// who may receive a password and how many times to ask; this file shows the sign-in sheet on the window
// whose web view was challenged and calls the completion handler exactly once on every path.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <string>

#include "window/sign_in/credential_policy.hpp"
#include "window/sign_in/sign_in_sheet.hpp"

using vantrel::platform::cocoa::to_ns_string;
using vantrel::platform::cocoa::to_std_string;

namespace {

using Completion = void (^)(NSURLSessionAuthChallengeDisposition, NSURLCredential* _Nullable);

vantrel::ChallengeKind kind_of(NSString* method) {
  if ([method isEqualToString:NSURLAuthenticationMethodHTTPBasic] ||
      [method isEqualToString:NSURLAuthenticationMethodDefault])
    return vantrel::ChallengeKind::Basic;
  if ([method isEqualToString:NSURLAuthenticationMethodHTTPDigest])
    return vantrel::ChallengeKind::Digest;
  if ([method isEqualToString:NSURLAuthenticationMethodNTLM])
    return vantrel::ChallengeKind::Ntlm;
  if ([method isEqualToString:NSURLAuthenticationMethodNegotiate])
    return vantrel::ChallengeKind::Negotiate;
  if ([method isEqualToString:NSURLAuthenticationMethodClientCertificate])
    return vantrel::ChallengeKind::ClientCertificate;
  if ([method isEqualToString:NSURLAuthenticationMethodServerTrust])
    return vantrel::ChallengeKind::ServerTrust;
  return vantrel::ChallengeKind::Unknown;
}

// The scheme of the address that asks: the proxy's own for a proxy.
std::string scheme_of(NSURLProtectionSpace* space) {
  if (![space isProxy])
    return to_std_string([space protocol]);
  NSString* type = [space proxyType];
  if ([type isEqualToString:NSURLProtectionSpaceHTTPSProxy])
    return "https";
  if ([type isEqualToString:NSURLProtectionSpaceSOCKSProxy])
    return "socks";
  return "http";
}

NSTextField* labelled_field(NSTextField* field, NSString* placeholder) {
  [field setPlaceholderString:placeholder];
  [field setTranslatesAutoresizingMaskIntoConstraints:NO];
  [field.widthAnchor constraintEqualToConstant:260].active = YES;
  return field;
}

}  // namespace

@implementation VantrelAuthentication {
  vantrel::CredentialScope _scope;
}

- (instancetype)initWithScope:(const vantrel::CredentialScope&)scope {
  if ((self = [super init]))
    _scope = scope;
  return self;
}

// Shows the sheet on the window of `webView` and answers `completionHandler` once: the typed credential,
// or no credential (the server's own 401 or 407 page) when cancelled.
- (void)askIn:(WKWebView*)webView
            challenge:(NSURLAuthenticationChallenge*)challenge
                 text:(const vantrel::SignInSheetText&)text
    completionHandler:(Completion)completionHandler {
  NSWindow* window = [webView window];
  if (!window) {
    completionHandler(NSURLSessionAuthChallengeRejectProtectionSpace, nil);
    return;
  }
  NSAlert* alert = [[NSAlert alloc] init];
  [alert setMessageText:to_ns_string(text.heading)];
  std::string informative = text.realm_line;
  if (!text.retry_note.empty())
    informative += (informative.empty() ? "" : "\n\n") + text.retry_note;
  [alert setInformativeText:to_ns_string(informative)];
  // The first button answers Return; a button titled "Cancel" answers Escape.
  [alert addButtonWithTitle:to_ns_string(text.submit_label)];
  [alert addButtonWithTitle:to_ns_string(text.cancel_label)];

  NSTextField* user = labelled_field([[NSTextField alloc] init], to_ns_string(text.user_label));
  NSSecureTextField* password =
      (NSSecureTextField*)labelled_field([[NSSecureTextField alloc] init], to_ns_string(text.password_label));
  NSButton* remember = [NSButton checkboxWithTitle:to_ns_string(text.remember_label) target:nil action:nil];
  if (NSURLCredential* proposed = [challenge proposedCredential]) {
    if ([proposed user])
      [user setStringValue:[proposed user]];
    if ([proposed hasPassword] && [proposed password])
      [password setStringValue:[proposed password]];
    [remember setState:[proposed persistence] == NSURLCredentialPersistencePermanent
                           ? NSControlStateValueOn
                           : NSControlStateValueOff];
  }
  [user setNextKeyView:password];
  [password setNextKeyView:remember];
  NSStackView* fields = [NSStackView stackViewWithViews:@[ user, password, remember ]];
  [fields setOrientation:NSUserInterfaceLayoutOrientationVertical];
  [fields setAlignment:NSLayoutAttributeLeading];
  [fields setFrame:NSMakeRect(0, 0, 260, 84)];
  [alert setAccessoryView:fields];
  // Escape cancels whatever the button's title; the user name has the focus once the sheet is laid out.
  [[[alert buttons] objectAtIndex:1] setKeyEquivalent:@"\033"];
  [alert layout];
  [[alert window] setInitialFirstResponder:user];

  [alert beginSheetModalForWindow:window
                completionHandler:^(NSModalResponse response) {
                  if (response != NSAlertFirstButtonReturn) {
                    completionHandler(NSURLSessionAuthChallengeRejectProtectionSpace, nil);
                    return;
                  }
                  // The login keychain keeps a remembered password; otherwise it lasts for this session.
                  NSURLCredentialPersistence persistence = [remember state] == NSControlStateValueOn
                                                               ? NSURLCredentialPersistencePermanent
                                                               : NSURLCredentialPersistenceForSession;
                  completionHandler(NSURLSessionAuthChallengeUseCredential,
                                    [NSURLCredential credentialWithUser:[user stringValue]
                                                               password:[password stringValue]
                                                            persistence:persistence]);
                  [password setStringValue:@""];
                }];
}

- (void)webView:(WKWebView*)webView
    didReceiveAuthenticationChallenge:(NSURLAuthenticationChallenge*)challenge
                    completionHandler:(Completion)completionHandler {
  NSURLProtectionSpace* space = [challenge protectionSpace];
  vantrel::Challenge asked;
  asked.kind = kind_of([space authenticationMethod]);
  asked.scheme = scheme_of(space);
  asked.host = to_std_string([space host]);
  NSInteger port = [space port];
  asked.port = port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
  asked.for_proxy = [space isProxy];
  // The network stack reaches a proxy only through the system's settings (the web view sets none of its
  // own), so a proxy that asks is the configured one.
  asked.proxy_is_configured = asked.for_proxy;
  asked.failed_attempts = static_cast<int>(std::min<NSInteger>([challenge previousFailureCount], 1000));

  vantrel::CredentialAction action = vantrel::CredentialAction::Refuse;
  try {
    action = vantrel::decide_credentials(asked, _scope);
  } catch (...) {
  }
  switch (action) {
    case vantrel::CredentialAction::AskPassword:
    case vantrel::CredentialAction::AskProxyPassword: {
      vantrel::SignInSheetText text;
      try {
        text = vantrel::sign_in_sheet_text(asked, asked.port.value_or(0), to_std_string([space realm]));
      } catch (...) {
        completionHandler(NSURLSessionAuthChallengeRejectProtectionSpace, nil);
        return;
      }
      [self askIn:webView challenge:challenge text:text completionHandler:completionHandler];
      return;
    }
    case vantrel::CredentialAction::SystemDefault:
      // Kerberos with the user's ticket, and the system's evaluation of server trust.
      completionHandler(NSURLSessionAuthChallengePerformDefaultHandling, nil);
      return;
    case vantrel::CredentialAction::LeaveToCertificates:
      // Client certificates: the certificate decisions answer here once they are in place; until then the
      // system's default handling, which sends none.
      completionHandler(NSURLSessionAuthChallengePerformDefaultHandling, nil);
      return;
    case vantrel::CredentialAction::Refuse:
      // Not the default handling: that could send a stored password without the user.
      completionHandler(NSURLSessionAuthChallengeRejectProtectionSpace, nil);
      return;
  }
  completionHandler(NSURLSessionAuthChallengeRejectProtectionSpace, nil);
}

@end
