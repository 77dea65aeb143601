// The page bridge on WebKitGTK: the "ipc" and asset schemes, the "ipc" message handler and the user
// scripts. Each native request or message becomes one call into window::PageBridge, and its answer one
// native answer; nothing here decides anything.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/gtk_backend.hpp"
#include "window/bridge/page_bridge.hpp"

namespace vantrel::platform::gtk {
namespace {

using window::PageBridge;

constexpr char kBridgeKey[] = "vantrel-page-bridge";
constexpr char kSchemesRegisteredKey[] = "vantrel-bridge-schemes";
constexpr char kScriptsKey[] = "vantrel-bridge-scripts";

void delete_scripts(gpointer data) {
  delete static_cast<WithholdableScripts*>(data);
}

// The bridge's scripts and handler on the view's content manager, or null when it has no bridge.
WithholdableScripts* scripts_of(WebKitWebView* view) {
  return static_cast<WithholdableScripts*>(
      g_object_get_data(G_OBJECT(webkit_web_view_get_user_content_manager(view)), kScriptsKey));
}
// A body larger than this is not read: no command takes one, and every call is answered the same way.
constexpr gsize kMaxBodyBytes = 64 * 1024 * 1024;

void delete_bridge(gpointer data) {
  delete static_cast<std::shared_ptr<const PageBridge>*>(data);
}

// The bridge that the web view keeps for its whole life (attach_page_bridge), or null.
const PageBridge* bridge_of(WebKitWebView* view) {
  if (!view)
    return nullptr;
  auto* held = static_cast<std::shared_ptr<const PageBridge>*>(g_object_get_data(G_OBJECT(view), kBridgeKey));
  return held ? held->get() : nullptr;
}

std::string read_body(WebKitURISchemeRequest* request) {
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  std::string body;
  if (!stream)
    return body;
  char chunk[16384];
  for (;;) {
    gssize n = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0 || body.size() + static_cast<gsize>(n) > kMaxBodyBytes)
      break;
    body.append(chunk, static_cast<std::size_t>(n));
  }
  return body;
}

// The engine names neither the frame nor the top document of a request; its Origin header, among the
// headers, names the sender. The web view's address is no substitute: during a load it already names the
// next page while the old one still runs.
window::SchemeRequest scheme_request(WebKitURISchemeRequest* request) {
  window::SchemeRequest out;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  out.method = method ? method : "GET";
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  out.url = uri ? uri : "";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value))
      out.headers.push_back({name, value});
  }
  out.body = read_body(request);
  return out;
}

void finish(WebKitURISchemeRequest* request, const window::SchemeResponse& answer) {
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                        answer.reason.c_str());
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  // The engine shows the page only the headers of this map, so Content-Type is in it as well.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& header : answer.headers) {
    soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_with_error(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void finish_without_bridge(WebKitURISchemeRequest* request) {
  finish_with_error(request, G_IO_ERROR_NOT_FOUND, "no page bridge in this web view");
}

// Nothing the core throws may unwind through the engine's callback: the request fails instead, which
// the page sees as a rejected fetch.
void finish_after_failure(WebKitURISchemeRequest* request) {
  finish_with_error(request, G_IO_ERROR_FAILED, "the page bridge could not answer");
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const PageBridge* bridge = bridge_of(view);
  if (!bridge) {
    finish_without_bridge(request);
    return;
  }
  std::optional<window::SchemeResponse> answer;
  try {
    answer = bridge->answer_scheme_request(scheme_request(request));
  } catch (...) {
    finish_after_failure(request);
    return;
  }
  // A dropped call (a wrong key, an embedded frame) fails like a blocked request: the page reads nothing
  // from it, and no request stays open for a page to pile up.
  if (!answer) {
    finish_with_error(request, G_IO_ERROR_PERMISSION_DENIED, "the page bridge dropped this call");
    return;
  }
  finish(request, *answer);
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer) {
  const PageBridge* bridge = bridge_of(webkit_uri_scheme_request_get_web_view(request));
  if (!bridge) {
    finish_without_bridge(request);
    return;
  }
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<window::SchemeResponse> answer;
  try {
    answer = bridge->answer_asset_request(uri ? uri : "");
  } catch (...) {
    finish_after_failure(request);
    return;
  }
  finish(request, *answer);
}

void on_ipc_message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(data);
  const PageBridge* bridge = bridge_of(view);
  if (!bridge || !jsc_value_is_string(value))
    return;
  char* text = jsc_value_to_string(value);
  std::optional<window::CallbackRun> run;
  try {
    // The engine says nothing about the frame or the origin of a message: only grants for every origin
    // can apply to it.
    run = bridge->answer_message(text ? text : "", window::CallSender{});
  } catch (...) {
    run.reset();  // a message the core could not answer is dropped, as one it refuses to answer
  }
  g_free(text);
  if (!run)
    return;
  // The answer travels as arguments of a fixed function body: no script text is made from it.
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "id", "u", static_cast<guint32>(run->id));
  g_variant_dict_insert(&arguments, "answer", "s", run->answer_json.c_str());
  std::string_view body = bridge->callback_function_body();
  webkit_web_view_call_async_javascript_function(view, body.data(), static_cast<gssize>(body.size()),
                                                 g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
                                                 finish_page_call, nullptr);
}

}  // namespace

void finish_page_call(GObject* view, GAsyncResult* result, gpointer) {
  // The page may have gone in the meantime; there is nothing to do about a call that did not run.
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value)
    g_object_unref(value);
  if (error)
    g_error_free(error);
}

void prepare_page_bridge(WebKitWebContext* context, WebKitUserContentManager* content,
                         const WebViewSettings& settings) {
  if (!settings.bridge)
    return;
  // Schemes belong to the context, which outlives web views: register them once. Their handlers find
  // the bridge through the web view that sent the request.
  if (!g_object_get_data(G_OBJECT(context), kSchemesRegisteredKey)) {
    std::string ipc(window::kIpcScheme);
    std::string asset(window::kAssetScheme);
    webkit_web_context_register_uri_scheme(context, ipc.c_str(), on_ipc_request, nullptr, nullptr);
    webkit_web_context_register_uri_scheme(context, asset.c_str(), on_asset_request, nullptr, nullptr);
    // Secure, or an https page's fetch of ipc: is blocked as mixed content. Not local: a web page must not
    // gain the rights of local files.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                          ipc.c_str());
    g_object_set_data(G_OBJECT(context), kSchemesRegisteredKey, GINT_TO_POINTER(1));
  }

  auto* scripts = new WithholdableScripts(content, std::string(window::kMessageHandlerName));
  g_object_set_data_full(G_OBJECT(content), kScriptsKey, scripts, delete_scripts);
  for (const auto& source : settings.bridge->user_scripts()) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    scripts->add(script);
    webkit_user_script_unref(script);
  }
}

void withhold_page_bridge(WebKitWebView* view) {
  if (WithholdableScripts* scripts = scripts_of(view))
    scripts->withhold();
}

void restore_page_bridge(WebKitWebView* view) {
  if (WithholdableScripts* scripts = scripts_of(view))
    scripts->restore();
}

void attach_page_bridge(WebKitWebView* view, const WebViewSettings& settings) {
  if (!settings.bridge)
    return;
  g_object_set_data_full(G_OBJECT(view), kBridgeKey, new std::shared_ptr<const PageBridge>(settings.bridge),
                         delete_bridge);
  std::string signal = "script-message-received::" + std::string(window::kMessageHandlerName);
  g_signal_connect_object(webkit_web_view_get_user_content_manager(view), signal.c_str(),
                          G_CALLBACK(on_ipc_message), view, G_CONNECT_DEFAULT);
}

}  // namespace vantrel::platform::gtk
