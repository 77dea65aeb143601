// HTTP authentication on macOS: the navigation delegate hands every challenge here. The core decides
// who may receive a password and how many times to ask; this file calls the completion handler exactly
// once on every path. A challenge that asks the user is held as the core's question, which answers once
// and, should its window close under the sheet, with no credential; its sheet waits its turn on the
// window's queue.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <memory>
#include <optional>
#include <string>

#include "window/sign_in/credential_policy.hpp"
#include "window/sign_in/engine_question.hpp"
#include "window/sign_in/question_queue.hpp"
#include "window/sign_in/sign_in_sheet.hpp"

using vantrel::platform::cocoa::to_ns_string;
using vantrel::platform::cocoa::to_std_string;

namespace {

using Completion = void (^)(NSURLSessionAuthChallengeDisposition, NSURLCredential* _Nullable);
using PasswordReply = vantrel::QuestionQueue::Reply<std::optional<vantrel::Credentials>>;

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

// The challenge as the core's question: the typed credential, or no credential (the server's own 401 or
// 407 page), the safe answer.
vantrel::PasswordQuestion question_for(Completion completionHandler) {
  return vantrel::PasswordQuestion([completionHandler](std::optional<vantrel::Credentials> answer) {
    if (!answer) {
      completionHandler(NSURLSessionAuthChallengeRejectProtectionSpace, nil);
      return;
    }
    // The login keychain keeps a remembered password; otherwise it lasts for this session.
    NSURLCredentialPersistence persistence =
        answer->remember ? NSURLCredentialPersistencePermanent : NSURLCredentialPersistenceForSession;
    completionHandler(NSURLSessionAuthChallengeUseCredential,
                      [NSURLCredential credentialWithUser:to_ns_string(answer->user)
                                                 password:to_ns_string(answer->password)
                                              persistence:persistence]);
  });
}

// How the queue ends a sheet it showed: the sheet leaves its window, whose close is on its way; the
// sheet's own answer then finds its turn over and answers nothing.
vantrel::QuestionQueue::EndSheet end_sheet(NSWindow* parent, NSWindow* sheet) {
  __weak NSWindow* weakParent = parent;
  __weak NSWindow* weakSheet = sheet;
  return [weakParent, weakSheet] {
    NSWindow* shown = weakSheet;
    if (!shown)
      return;
    if (NSWindow* window = weakParent)
      [window endSheet:shown returnCode:NSModalResponseAbort];
    [shown orderOut:nil];
  };
}

// The sheet, in its turn: answers through `reply` once, the typed credential or none when cancelled.
vantrel::QuestionQueue::EndSheet show_sheet(WKWebView* webView, NSURLAuthenticationChallenge* challenge,
                                            const vantrel::SignInSheetText& text, PasswordReply reply) {
  NSWindow* window = [webView window];
  if (!window) {
    reply(std::nullopt);
    return {};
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
                    reply(std::nullopt);
                    return;
                  }
                  vantrel::Credentials typed{to_std_string([user stringValue]),
                                             to_std_string([password stringValue]),
                                             [remember state] == NSControlStateValueOn};
                  [password setStringValue:@""];
                  reply(std::move(typed));
                }];
  return end_sheet(window, [alert window]);
}

}  // namespace

@implementation VantrelAuthentication {
  vantrel::CredentialScope _scope;
  std::shared_ptr<vantrel::QuestionQueue> _questions;
}

- (instancetype)initWithScope:(const vantrel::CredentialScope&)scope
                    questions:(std::shared_ptr<vantrel::QuestionQueue>)questions {
  if ((self = [super init])) {
    _scope = scope;
    _questions = std::move(questions);
  }
  return self;
}

// Puts the challenge on the window's queue: in its turn a sheet on the window of `webView`, or the answer
// of the sheet already asked for the same protection space.
- (void)askIn:(WKWebView*)webView
    challenge:(NSURLAuthenticationChallenge*)challenge
          key:(vantrel::QuestionKey)key
         text:(const vantrel::SignInSheetText&)text
     question:(vantrel::PasswordQuestion)question {
  __weak WKWebView* weakView = webView;
  vantrel::SignInSheetText shown = text;
  _questions->ask<std::optional<vantrel::Credentials>>(
      std::move(key), std::move(question), [weakView, challenge, shown](PasswordReply reply) {
        return show_sheet(weakView, challenge, shown, std::move(reply));
      });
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
      // From here on the question answers the challenge, on every path.
      vantrel::PasswordQuestion question = question_for(completionHandler);
      try {
        std::string realm = to_std_string([space realm]);
        vantrel::SignInSheetText text = vantrel::sign_in_sheet_text(asked, asked.port.value_or(0), realm);
        [self askIn:webView
            challenge:challenge
                  key:vantrel::QuestionKey::password(asked, realm)
                 text:text
             question:std::move(question)];
      } catch (...) {
        // The question, wherever it was, answered with no credential.
      }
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
