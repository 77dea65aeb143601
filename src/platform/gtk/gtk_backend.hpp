// Internal to the GTK backend: shared state and the seams between its files.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/application.hpp"
#include "platform/web_view.hpp"

namespace vantrel::platform::gtk {

// Owns one GObject reference.
template <class T>
struct GObjectUnref {
  void operator()(T* object) const {
    if (object)
      g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

// The application and the handler of the core, set by create_event_loop.
GtkApplication* application();
LoopHandler* loop_handler();

// Stops the process with a clear message when a UI call comes from another thread.
void require_main_thread(const char* what);

// The window of a given id, or null.
GtkWindow* window_for_id(WindowId id);

// Names the window's menu bar for assistive technology after the application, once the window shows it.
void name_menu_bar(GtkWindow* window);

// From now on, the windows' drawing buffers are reused from frame to frame, and what their drawing freed
// goes back to the system once no window has drawn for a second and a half (frame_memory.cpp). Call once
// GTK has started, before the first frame.
void return_memory_after_drawing();

// Page scripts and the message handler they talk to, on a web view's content manager. A sign-in pop-up
// shares its opener's content manager (the engine gives a related view the opener's), so while one is open
// the scripts and the handler are taken out together (withhold) and put back after (restore): pages of the
// pop-up get none, and nothing of theirs reaches the handler. Owns one reference to each script; never
// outlives the content manager (it is kept on the manager or on the web view that holds it).
class WithholdableScripts {
 public:
  // Registers `handler` on `content`.
  WithholdableScripts(WebKitUserContentManager* content, std::string handler);
  ~WithholdableScripts();
  WithholdableScripts(const WithholdableScripts&) = delete;
  WithholdableScripts& operator=(const WithholdableScripts&) = delete;

  // Keeps `script` (with a reference of its own) and adds it to the manager unless withheld.
  void add(WebKitUserScript* script);
  // Takes every script out of the manager and drops it; the handler stays.
  void clear();
  void withhold();
  void restore();

 private:
  WebKitUserContentManager* content_;
  std::string handler_;
  std::vector<WebKitUserScript*> scripts_;
  bool withheld_ = false;
};

// Adds `source` to every frame's document at its start, in the script world `world` (which the page
// cannot reach), with a message handler `handler` of that world whose messages go to `on_message` with
// `view` as its data, for as long as the view lives. Returns the script, with one reference for the caller.
WebKitUserScript* add_world_script(WebKitWebView* view, const char* world, const char* handler,
                                   std::string_view source, GCallback on_message);

// Seams of web_view.cpp, each implemented in a file of its own.
// Navigation: decide-policy, new windows and downloads.
void attach_navigation(WebKitWebView* view, const WebViewSettings& settings);
// Page bridge: schemes on the context, scripts and message handler on the content manager. Called before
// the web view exists.
void prepare_page_bridge(WebKitWebContext* context, WebKitUserContentManager* content,
                         const WebViewSettings& settings);
// Page bridge: what needs the web view itself (answers on the second path).
void attach_page_bridge(WebKitWebView* view, const WebViewSettings& settings);
// A sign-in pop-up shares its opener's content manager (the engine gives a related view the opener's), so
// while one is open the bridge's scripts and message handler are taken out of it: pages of the pop-up get
// none, and nothing of theirs reaches the handler. The opener's page keeps what it has, and its calls go
// by the scheme. Put back when the pop-up is gone, before the opener's next document.
void withhold_page_bridge(WebKitWebView* view);
void restore_page_bridge(WebKitWebView* view);
// The completion of webkit_web_view_call_async_javascript_function for a call whose result nobody needs.
void finish_page_call(GObject* view, GAsyncResult* result, gpointer);

}  // namespace vantrel::platform::gtk
