// HTTP authentication on WebKitGTK: every challenge of a server or a proxy is answered here, so that the
// engine's own dialog never shows. The core decides (who may receive a password, how many times to ask);
// this file asks the system which proxy it uses, whether a Secret Service can store a password, and puts
// the sign-in sheet on the window's queue of questions, which hands the answer to the engine. A challenge
// is held as the core's question from the moment it arrives, so every path answers it exactly once.
// Client certificates and PINs are left to the handler that follows this one on the same signal.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/sign_in/authentication_sheet.hpp"
#include "platform/gtk/sign_in/questions.hpp"
#include "platform/gtk/web_view_handlers.hpp"
#include "window/sign_in/credential_policy.hpp"
#include "window/sign_in/engine_question.hpp"
#include "window/sign_in/password_attempts.hpp"

namespace vantrel::platform::gtk {
namespace {

struct AuthenticationState {
  CredentialScope scope;
  PasswordAttempts attempts;
};

template <class T>
T* new_ref(T* object) {
  g_object_ref(object);
  return object;
}

// One challenge on its way through the asynchronous questions to the system. Deleted on any path before
// it reaches the queue, it answers the engine with no credential.
struct PendingChallenge {
  GObjectPtr<WebKitWebView> view;
  GObjectPtr<WebKitAuthenticationRequest> request;
  std::shared_ptr<AuthenticationState> state;
  Challenge challenge;
  std::uint16_t port = 0;
  std::string realm;
  std::string space;
  PasswordQuestion question;
};

ChallengeKind kind_of(WebKitAuthenticationScheme scheme) {
  switch (scheme) {
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
    case WEBKIT_AUTHENTICATION_SCHEME_DEFAULT:
      return ChallengeKind::Basic;
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
      return ChallengeKind::Digest;
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
      return ChallengeKind::Ntlm;
    case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE:
      return ChallengeKind::Negotiate;
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED:
      return ChallengeKind::ClientCertificate;
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED:
      return ChallengeKind::CertificatePin;
    case WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED:
      return ChallengeKind::ServerTrust;
    default:
      return ChallengeKind::Unknown;
  }
}

// Continues without a credential: the server's (or proxy's) own 401 or 407 page loads, and the window
// stays usable. (Cancelling instead would leave an empty view.)
void continue_without_credential(WebKitAuthenticationRequest* request) {
  webkit_authentication_request_authenticate(request, nullptr);
}

// The engine's request as the core's question: a password, or no credential (the safe answer).
PasswordQuestion question_for(WebKitAuthenticationRequest* request,
                              std::shared_ptr<AuthenticationState> state, std::string space) {
  return PasswordQuestion([request = shared_ref(request), state = std::move(state),
                           space = std::move(space)](std::optional<Credentials> answer) {
    if (!answer) {
      continue_without_credential(request.get());
      return;
    }
    WebKitCredential* credential =
        webkit_credential_new(answer->user.c_str(), answer->password.c_str(),
                              answer->remember ? WEBKIT_CREDENTIAL_PERSISTENCE_PERMANENT
                                               : WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    state->attempts.on_answered(space);
    webkit_authentication_request_authenticate(request.get(), credential);
    webkit_credential_free(credential);
  });
}

// The sheet, in its turn: the proposed credential is read then, so a password stored meanwhile is offered.
QuestionQueue::EndSheet show_sheet(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                   const SignInSheetText& text, bool can_remember,
                                   QuestionQueue::Reply<std::optional<Credentials>> reply) {
  SheetRequest sheet;
  sheet.parent = sheet_parent(view);
  if (!sheet.parent) {
    reply(std::nullopt);
    return {};
  }
  sheet.text = text;
  sheet.can_remember = can_remember;
  if (WebKitCredential* proposed = webkit_authentication_request_get_proposed_credential(request)) {
    if (const char* user = webkit_credential_get_username(proposed))
      sheet.user = user;
    if (webkit_credential_has_password(proposed))
      sheet.password = webkit_credential_get_password(proposed);
    sheet.remembered = webkit_credential_get_persistence(proposed) == WEBKIT_CREDENTIAL_PERSISTENCE_PERMANENT;
    webkit_credential_free(proposed);
  }
  GtkWindow* dialog = show_authentication_sheet(std::move(sheet), [reply](const SheetAnswer& answer) {
    if (answer.submitted)
      reply(Credentials{answer.user, answer.password, answer.remember});
    else
      reply(std::nullopt);
  });
  return destroy_dialog(dialog);
}

// Puts the challenge on its window's queue: a sheet of its own, or the answer of the sheet for the same
// protection space.
void queue_sheet(PendingChallenge* pending, bool can_remember) {
  std::unique_ptr<PendingChallenge> owned(pending);
  WebKitWebView* view = owned->view.get();
  auto request = shared_ref(owned->request.get());
  SignInSheetText text = sign_in_sheet_text(owned->challenge, owned->port, owned->realm);
  ask_in_turn<std::optional<Credentials>>(
      view, request.get(), QuestionKey::password(owned->challenge, owned->realm), std::move(owned->question),
      [view, request, text, can_remember](QuestionQueue::Reply<std::optional<Credentials>> reply) {
        return show_sheet(view, request.get(), text, can_remember, std::move(reply));
      });
}

void on_secret_service_answer(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingChallenge*>(data);
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (reply)
    g_variant_unref(reply);
  queue_sheet(pending, reply != nullptr);
}

// "Remember this password" is offered only when a Secret Service answers on the session bus (a call to
// its name starts one that is installed but not running). The engine would otherwise accept a permanent
// password silently and store it nowhere.
void ask_for_password(PendingChallenge* pending) {
  GDBusConnection* bus = webkit_authentication_request_can_save_credentials(pending->request.get())
                             ? g_application_get_dbus_connection(G_APPLICATION(application()))
                             : nullptr;
  if (!bus) {
    queue_sheet(pending, false);
    return;
  }
  g_dbus_connection_call(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                         "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 3000,
                         nullptr, on_secret_service_answer, pending);
}

void decide(PendingChallenge* pending) {
  switch (decide_credentials(pending->challenge, pending->state->scope)) {
    case CredentialAction::AskPassword:
    case CredentialAction::AskProxyPassword:
      ask_for_password(pending);
      return;
    case CredentialAction::SystemDefault:
    case CredentialAction::Refuse:
    case CredentialAction::LeaveToCertificates:
      break;
  }
  pending->question.decline();
  delete pending;
}

void on_proxies(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingChallenge*>(data);
  std::vector<std::string> proxies;
  if (gchar** list = g_proxy_resolver_lookup_finish(G_PROXY_RESOLVER(source), result, nullptr)) {
    for (gchar** proxy = list; *proxy; ++proxy)
      proxies.emplace_back(*proxy);
    g_strfreev(list);
  }
  auto scheme = configured_proxy_scheme(pending->challenge.host, pending->port, proxies);
  pending->challenge.proxy_is_configured = scheme.has_value();
  // The engine gives the scheme of the address being loaded; the sheet names the proxy by its own.
  if (scheme)
    pending->challenge.scheme = *scheme;
  decide(pending);
}

std::string text_or_empty(const char* text) {
  return text ? text : "";
}

gboolean on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer data) {
  ChallengeKind kind = kind_of(webkit_authentication_request_get_scheme(request));
  // Certificates and PINs: FALSE passes the request on to the next handler of the signal.
  if (kind == ChallengeKind::ClientCertificate || kind == ChallengeKind::CertificatePin)
    return FALSE;
  const auto& state = *static_cast<std::shared_ptr<AuthenticationState>*>(data);
  auto* pending = new PendingChallenge;
  pending->view.reset(new_ref(view));
  pending->request.reset(new_ref(request));
  pending->state = state;
  pending->challenge.kind = kind;
  pending->challenge.for_proxy = webkit_authentication_request_is_for_proxy(request);
  pending->challenge.host = text_or_empty(webkit_authentication_request_get_host(request));
  pending->port = static_cast<std::uint16_t>(webkit_authentication_request_get_port(request));
  pending->challenge.port = pending->port;
  if (WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request)) {
    pending->challenge.scheme = text_or_empty(webkit_security_origin_get_protocol(origin));
    webkit_security_origin_unref(origin);
  }
  pending->realm = text_or_empty(webkit_authentication_request_get_realm(request));
  pending->space = pending->challenge.scheme + "://" + pending->challenge.host + ":" +
                   std::to_string(pending->port) + (pending->challenge.for_proxy ? " proxy " : " ") +
                   pending->realm;
  pending->question = question_for(request, state, pending->space);
  pending->challenge.failed_attempts =
      state->attempts.on_challenge(pending->space, webkit_authentication_request_is_retry(request));

  if (!pending->challenge.for_proxy) {
    decide(pending);
    return TRUE;
  }
  // The proxy that asks must be one the system's settings name for the address being loaded.
  const char* address = webkit_web_view_get_uri(view);
  g_proxy_resolver_lookup_async(g_proxy_resolver_get_default(), address ? address : "", nullptr, on_proxies,
                                pending);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED)
    (*static_cast<std::shared_ptr<AuthenticationState>*>(data))->attempts.on_new_load();
}

}  // namespace

void attach_authentication(WebKitWebView* view, const WebViewSettings& settings) {
  // Owned by the view and freed when it is finalised, after its signal handlers are gone; a question
  // still on its way holds it too.
  auto* state =
      new std::shared_ptr<AuthenticationState>(new AuthenticationState{settings.credential_scope, {}});
  g_object_set_data_full(G_OBJECT(view), "vantrel-authentication", state, [](gpointer data) {
    delete static_cast<std::shared_ptr<AuthenticationState>*>(data);
  });
  g_signal_connect(view, "authenticate", G_CALLBACK(on_authenticate), state);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
}

}  // namespace vantrel::platform::gtk
