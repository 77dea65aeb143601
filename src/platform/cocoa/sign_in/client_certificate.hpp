// Internal to the macOS backend: the answer to a server that asks for a client certificate
// (NSURLAuthenticationMethodClientCertificate). The navigation delegate's authentication-challenge method
// hands that one method here and answers every other itself.
#pragma once

#import <Foundation/Foundation.h>
#import <WebKit/WebKit.h>

#include <memory>

namespace vantrel {
class ClientCertificates;
class QuestionQueue;
}  // namespace vantrel

NS_ASSUME_NONNULL_BEGIN

namespace vantrel::platform::cocoa {

// Answers `challenge` exactly once through `completion`, from the core's decision: the identity the user
// preferred for this server, the only one that fits, or the one the user picks in a sheet on the web view's
// window, in its turn on `questions` (the window's queue; a request for a server whose chooser is up takes
// that chooser's answer). No identity at all when none fits or the server is outside the organisation; the
// load then fails with the page that says so. A null `core` sends no certificate.
void answer_client_certificate_challenge(WKWebView* web_view, NSURLAuthenticationChallenge* challenge,
                                         const std::shared_ptr<ClientCertificates>& core,
                                         const std::shared_ptr<QuestionQueue>& questions,
                                         void (^completion)(NSURLSessionAuthChallengeDisposition,
                                                            NSURLCredential* _Nullable));

}  // namespace vantrel::platform::cocoa

NS_ASSUME_NONNULL_END
