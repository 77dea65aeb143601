// Client certificates and tokens' PINs on WebKitGTK. The engine raises "authenticate" when a server asks
// for a certificate during the TLS handshake, and again when the chosen certificate's token wants its PIN.
// This handler answers those two kinds only (every other kind is left to the other handlers), always from
// the core's decisions, and always exactly once per request (each is held as the core's question from the
// moment it arrives, and the user is asked in the window's queue of questions):
// - a certificate request: the system's certificates are read, the core decides, the user chooses when
//   the core says so; no certificate at all when none may go there;
// - a PIN request: asked of the user while the core allows another try, cancelled otherwise.
// The engine raises PIN requests only for the loads of the window's page. A certificate request that comes
// while no page load is on its way to that server belongs to some other request (an image, a fetch): the
// core then offers no certificate whose token still wants its PIN, since the engine would try that token
// with an empty PIN again and again.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/sign_in/client_certificate.hpp"
#include "platform/gtk/sign_in/questions.hpp"
#include "platform/gtk/web_view_handlers.hpp"
#include "window/sign_in/client_certificates.hpp"
#include "window/sign_in/engine_question.hpp"

namespace vantrel::platform::gtk {
namespace {

constexpr char kStateKey[] = "vantrel-client-certificates";
constexpr char kChoicesFile[] = "client-certificates";

struct CertificateState {
  WebKitWebView* view = nullptr;  // not owned: this state ends with the view
  std::shared_ptr<ClientCertificates> core;
  std::string choices_path;
  // The main frame's load on its way, between its start and its commit: the servers ("host:port") of its
  // address and of each redirect hop. The engine reports the start of a load before the view's address
  // changes, so the addresses come from the navigation decisions, which come first.
  bool loading = false;
  std::set<std::string> load_servers;
  std::string last_navigation;
  // The token whose certificate was offered last, for the PIN request that follows.
  std::string offered_token;
  std::string offered_token_label;
  // A certificate was needed for the page's load and none was given: its failure says so.
  bool certificate_missing = false;
  // The token whose PIN was given last, until the page's load shows whether it was right.
  std::string pin_token;
};

// Owned by the view; a question on its way holds it too.
using StateHolder = std::shared_ptr<CertificateState>;

CertificateState* state_of(WebKitWebView* view) {
  auto* holder = static_cast<StateHolder*>(g_object_get_data(G_OBJECT(view), kStateKey));
  return holder ? holder->get() : nullptr;
}

// "host:port" of an address, the port filled in for its scheme.
std::string server_of(const std::string& uri) {
  GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed)
    return {};
  std::string host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  int port = g_uri_get_port(parsed);
  std::string scheme = g_uri_get_scheme(parsed) ? g_uri_get_scheme(parsed) : "";
  g_uri_unref(parsed);
  if (port < 0)
    port = scheme == "https" ? 443 : 80;
  return host + ":" + std::to_string(port);
}

CertificateChallenge challenge_of(CertificateState& state, WebKitAuthenticationRequest* request) {
  CertificateChallenge challenge;
  WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
  const char* scheme = origin ? webkit_security_origin_get_protocol(origin) : nullptr;
  challenge.scheme = scheme ? scheme : "";
  if (origin)
    webkit_security_origin_unref(origin);
  const char* host = webkit_authentication_request_get_host(request);
  challenge.host = host ? host : "";
  challenge.port = static_cast<std::uint16_t>(webkit_authentication_request_get_port(request));
  challenge.pin_can_be_asked =
      state.loading && state.load_servers.count(certificate_choice_key(challenge)) > 0;
  return challenge;
}

void keep_choices(const CertificateState& state, const std::string& text) {
  GError* error = nullptr;
  if (!g_file_set_contents(state.choices_path.c_str(), text.c_str(), static_cast<gssize>(text.size()),
                           &error)) {
    g_warning("the certificate choice could not be kept: %s", error->message);
    g_error_free(error);
  }
}

// Answers with no certificate. A server that requires one then ends the handshake, and the page's load
// fails with a page that says why.
void answer_without(CertificateState& state, WebKitAuthenticationRequest* request,
                    const CertificateChallenge& challenge) {
  if (challenge.pin_can_be_asked)
    state.certificate_missing = true;
  webkit_authentication_request_authenticate(request, nullptr);
}

void answer_with(CertificateState& state, WebKitAuthenticationRequest* request,
                 const CertificateChallenge& challenge, const TokenCertificate& certificate) {
  GError* error = nullptr;
  GTlsCertificate* tls = g_tls_certificate_new_from_pkcs11_uris(
      certificate.facts.id.c_str(), certificate.key_uri.empty() ? nullptr : certificate.key_uri.c_str(),
      &error);
  if (!tls) {
    g_warning("the certificate could not be used: %s", error ? error->message : "unknown");
    g_clear_error(&error);
    answer_without(state, request, challenge);
    return;
  }
  state.offered_token = certificate.facts.needs_pin ? certificate.facts.token : std::string();
  state.offered_token_label = certificate.facts.token_label;
  // For this session only: a certificate credential cannot be kept by the engine, and the choice is kept
  // by the window instead.
  WebKitCredential* credential =
      webkit_credential_new_for_certificate(tls, WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
  webkit_authentication_request_authenticate(request, credential);
  webkit_credential_free(credential);
  g_object_unref(tls);
}

const TokenCertificate* find(const std::vector<TokenCertificate>& all, const std::string& id) {
  for (const auto& certificate : all) {
    if (certificate.facts.id == id)
      return &certificate;
  }
  return nullptr;
}

// What a certificate request's answer needs, filled in as the request is looked at.
struct CertificateRequest {
  CertificateChallenge challenge;
  std::vector<TokenCertificate> certificates;
};

// The engine's certificate request as the core's question: the certificate of that id, or none (the safe
// answer). Certificates are found by id in the request's own list, so a request that joined another's
// sheet gets the same certificate.
CertificateQuestion certificate_question(StateHolder state, WebKitAuthenticationRequest* request,
                                         std::shared_ptr<const CertificateRequest> asked) {
  return CertificateQuestion([state = std::move(state), request = shared_ref(request),
                              asked = std::move(asked)](std::optional<ChosenCertificate> chosen) {
    const TokenCertificate* certificate = chosen ? find(asked->certificates, chosen->id) : nullptr;
    if (certificate)
      answer_with(*state, request.get(), asked->challenge, *certificate);
    else
      answer_without(*state, request.get(), asked->challenge);
  });
}

// The chooser, in its turn. The user's choice is remembered for the server before it is used.
QuestionQueue::EndSheet show_chooser(const StateHolder& state,
                                     const std::shared_ptr<const CertificateRequest>& asked,
                                     const std::vector<std::size_t>& choices,
                                     QuestionQueue::Reply<std::optional<ChosenCertificate>> reply) {
  GtkWindow* parent = sheet_parent(state->view);
  if (!parent) {
    reply(std::nullopt);
    return {};
  }
  std::vector<const CertificateCandidate*> shown;
  std::vector<std::string> ids;
  for (std::size_t index : choices) {
    shown.push_back(&asked->certificates[index].facts);
    ids.push_back(asked->certificates[index].facts.id);
  }
  GtkWindow* dialog = show_certificate_chooser(
      parent, asked->challenge.host, shown, [state, asked, ids, reply](std::optional<std::size_t> picked) {
        if (!picked || *picked >= ids.size() || !reply.on_screen()) {
          reply(std::nullopt);
          return;
        }
        if (auto text = state->core->chose(asked->challenge, ids[*picked]))
          keep_choices(*state, *text);
        reply(ChosenCertificate{ids[*picked]});
      });
  return destroy_dialog(dialog);
}

void on_certificate_requested(const StateHolder& state, WebKitAuthenticationRequest* request) {
  auto asked = std::make_shared<CertificateRequest>();
  CertificateQuestion question = certificate_question(state, request, asked);
  asked->challenge = challenge_of(*state, request);
  const CertificateChallenge& challenge = asked->challenge;
  if (!state->core || !state->core->may_go_to(challenge)) {
    question.decline();
    return;
  }
  asked->certificates = read_token_certificates();
  std::vector<CertificateCandidate> candidates;
  for (const auto& certificate : asked->certificates)
    candidates.push_back(certificate.facts);
  CertificateDecision decision = state->core->decide(challenge, candidates);
  g_debug("certificate requested by %s://%s:%u (page load: %d): %zu certificates, answer %d",
          challenge.scheme.c_str(), challenge.host.c_str(), challenge.port, challenge.pin_can_be_asked,
          candidates.size(), static_cast<int>(decision.answer));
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
  std::shared_ptr<const CertificateRequest> shown = asked;
  ask_in_turn<std::optional<ChosenCertificate>>(
      state->view, request, QuestionKey::certificate(challenge), std::move(question),
      [state, shown,
       choices = decision.choices](QuestionQueue::Reply<std::optional<ChosenCertificate>> reply) {
        return show_chooser(state, shown, choices, std::move(reply));
      });
}

// The engine's PIN request as the core's question: the PIN, counted for the token, or none (the safe
// answer), which cancels the request; the engine then logs in once with an empty PIN, and that counts too.
PinQuestion pin_question(StateHolder state, WebKitAuthenticationRequest* request, std::string token) {
  return PinQuestion([state = std::move(state), request = shared_ref(request),
                      token = std::move(token)](std::optional<TokenPin> pin) {
    if (!pin) {
      if (state->core)
        state->core->pins().on_cancelled(token);
      state->pin_token.clear();
      state->certificate_missing = state->loading;
      webkit_authentication_request_cancel(request.get());
      return;
    }
    state->core->pins().on_given(token);
    state->pin_token = token;
    WebKitCredential* credential =
        webkit_credential_new_for_certificate_pin(pin->text.c_str(), WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
    webkit_authentication_request_authenticate(request.get(), credential);
    webkit_credential_free(credential);
  });
}

void on_pin_requested(const StateHolder& state, WebKitAuthenticationRequest* request) {
  std::string token = state->offered_token;
  PinQuestion question = pin_question(state, request, token);
  if (!state->core) {
    question.decline();
    return;
  }
  GTlsPasswordFlags flags = webkit_authentication_request_get_certificate_pin_flags(request);
  PinAttempts& pins = state->core->pins();
  g_debug("PIN requested (flags 0x%x) for the token of %s", static_cast<unsigned>(flags),
          webkit_authentication_request_get_realm(request));
  bool retry = (flags & G_TLS_PASSWORD_RETRY) != 0;
  PinAnswer answer = pins.on_requested(token, retry, (flags & G_TLS_PASSWORD_FINAL_TRY) != 0);
  // A PIN request for a token the window never offered, or for no load of the page, is nobody's to answer.
  if (token.empty() || !state->loading)
    answer = PinAnswer::Cancel;
  if (answer == PinAnswer::Cancel) {
    question.decline();
    return;
  }
  std::string host = challenge_of(*state, request).host;
  std::string label =
      state->offered_token_label.empty() ? std::string("the token") : state->offered_token_label;
  // Each PIN is typed for its own request: it joins no other question.
  ask_in_turn<std::optional<TokenPin>>(
      state->view, request, QuestionKey(), std::move(question),
      [state, host, label,
       retry](QuestionQueue::Reply<std::optional<TokenPin>> reply) -> QuestionQueue::EndSheet {
        GtkWindow* parent = sheet_parent(state->view);
        if (!parent) {
          reply(std::nullopt);
          return {};
        }
        return destroy_dialog(
            show_pin_dialog(parent, host, label, retry, [reply](std::optional<std::string> pin) {
              if (pin)
                reply(TokenPin{std::move(*pin)});
              else
                reply(std::nullopt);
            }));
      });
}

gboolean on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer) {
  auto* holder = static_cast<StateHolder*>(g_object_get_data(G_OBJECT(view), kStateKey));
  if (!holder)
    return FALSE;
  try {
    switch (webkit_authentication_request_get_scheme(request)) {
      case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED:
        on_certificate_requested(*holder, request);
        return TRUE;
      case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED:
        on_pin_requested(*holder, request);
        return TRUE;
      default:
        return FALSE;
    }
  } catch (...) {
    // Nothing more to answer: each request is held as a question first thing, and whatever failed after
    // that gave it the safe answer (no certificate, no PIN) on the way out.
    g_warning("vantrel: a certificate or PIN request failed; it was answered with none");
    return TRUE;
  }
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  CertificateState* state = state_of(view);
  if (!state)
    return;
  switch (event) {
    case WEBKIT_LOAD_STARTED: {
      state->certificate_missing = false;
      state->loading = true;
      state->load_servers.clear();
      const char* uri = webkit_web_view_get_uri(view);
      for (const std::string& address : {state->last_navigation, std::string(uri ? uri : "")}) {
        if (!address.empty())
          state->load_servers.insert(server_of(address));
      }
      return;
    }
    case WEBKIT_LOAD_REDIRECTED:
      return;
    case WEBKIT_LOAD_COMMITTED:
      state->loading = false;
      // The server let the page through after a PIN: that PIN was right, and the token is open.
      if (!state->pin_token.empty())
        state->core->pins().on_accepted(std::exchange(state->pin_token, {}));
      return;
    case WEBKIT_LOAD_FINISHED:
      state->loading = false;
      state->pin_token.clear();
      return;
  }
}

// Only watches: the navigation handler decides. Every navigation action of the window comes here before
// the engine starts it, and a redirect hop's comes before its connection.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  CertificateState* state = state_of(view);
  if (!state || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  state->last_navigation = uri ? uri : "";
  if (state->loading && webkit_navigation_action_is_redirect(action) && uri)
    state->load_servers.insert(server_of(uri));
  return FALSE;
}

}  // namespace

bool take_missing_client_certificate(WebKitWebView* view) {
  CertificateState* state = state_of(view);
  return state && std::exchange(state->certificate_missing, false);
}

void attach_client_certificates(WebKitWebView* view, const WebViewSettings& settings) {
  auto state = std::make_shared<CertificateState>();
  state->view = view;
  state->core = settings.client_certificates;
  if (state->core) {
    std::string dir = std::string(g_get_user_data_dir()) + "/" + settings.data_store_name;
    state->choices_path = dir + "/" + kChoicesFile;
    gchar* text = nullptr;
    gsize length = 0;
    if (g_file_get_contents(state->choices_path.c_str(), &text, &length, nullptr)) {
      state->core->load_choices(std::string_view(text, length));
      g_free(text);
    }
    g_mkdir_with_parents(dir.c_str(), 0700);
  }
  g_object_set_data_full(G_OBJECT(view), kStateKey, new StateHolder(std::move(state)),
                         [](gpointer data) { delete static_cast<StateHolder*>(data); });
  g_signal_connect(view, "authenticate", G_CALLBACK(on_authenticate), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace vantrel::platform::gtk
