// Internal to the GTK backend: shared state and the seams between its files.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <string>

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

// Seams of web_view.cpp, each implemented in a file of its own.
// Navigation: decide-policy, new windows and downloads.
void attach_navigation(WebKitWebView* view, const WebViewSettings& settings);
// Page bridge: schemes on the context, scripts and message handler on the content manager. Called before
// the web view exists.
void prepare_page_bridge(WebKitWebContext* context, WebKitUserContentManager* content,
                         const WebViewSettings& settings);
// Page bridge: what needs the web view itself (answers on the second path).
void attach_page_bridge(WebKitWebView* view, const WebViewSettings& settings);
// The completion of webkit_web_view_call_async_javascript_function for a call whose result nobody needs.
void finish_page_call(GObject* view, GAsyncResult* result, gpointer);

}  // namespace vantrel::platform::gtk
