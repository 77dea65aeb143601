// The page bridge on WebKitGTK.
#include "platform/gtk/gtk_backend.hpp"

namespace vantrel::platform::gtk {

void prepare_page_bridge(WebKitWebContext*, WebKitUserContentManager*, const WebViewSettings&) {}

void attach_page_bridge(WebKitWebView*, const WebViewSettings&) {}

}  // namespace vantrel::platform::gtk
