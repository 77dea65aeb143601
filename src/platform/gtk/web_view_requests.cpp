// What the page asks of the shell: permissions, script dialogs, printing, file choosers, the context menu.
#include <string>
#include <vector>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/web_view_handlers.hpp"

namespace vantrel::platform::gtk {
namespace {

struct RequestState {
  std::function<bool(std::string_view)> allow_media_capture;
  std::function<void(Refusal, std::string_view)> report_refusal;
};

bool is_media_capture(WebKitPermissionRequest* request) {
  // Listing the devices with their names belongs to camera and microphone access and follows its answer.
  return WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) ||
         WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request);
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* state = static_cast<RequestState*>(data);
  // A user-media request carries no origin on WebKitGTK: the top-level page's address stands for it, the
  // same page the navigation policy let into the window.
  const char* page = webkit_web_view_get_uri(view);
  if (is_media_capture(request) && page && state->allow_media_capture && state->allow_media_capture(page)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  // Nothing is shown: alert returns at once, confirm answers false, prompt answers null (no text is set),
  // and a page asking to be kept on unload is left all the same.
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      break;
  }
  return TRUE;
}

// Answers the page with the local files chosen; without any (none chosen, or only files that have no local
// path) the request is cancelled, as the page's own Cancel would be.
void answer_file_request(WebKitFileChooserRequest* request, GListModel* files) {
  std::vector<std::string> paths;
  for (guint i = 0; files && i < g_list_model_get_n_items(files); ++i) {
    GObjectPtr<GFile> file(G_FILE(g_list_model_get_item(files, i)));
    if (char* path = g_file_get_path(file.get())) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  if (paths.empty()) {
    webkit_file_chooser_request_cancel(request);
    return;
  }
  std::vector<const char*> list;
  for (const auto& path : paths)
    list.push_back(path.c_str());
  list.push_back(nullptr);
  webkit_file_chooser_request_select_files(request, list.data());
}

#if GTK_CHECK_VERSION(4, 10, 0)
// A dismissed or failed dialog gives no files, and the request is cancelled.
void on_files_chosen(GObject* source, GAsyncResult* result, gpointer data) {
  GObjectPtr<WebKitFileChooserRequest> request(WEBKIT_FILE_CHOOSER_REQUEST(data));
  auto* dialog = GTK_FILE_DIALOG(source);
  GObjectPtr<GListModel> files;
  if (webkit_file_chooser_request_get_select_multiple(request.get())) {
    files.reset(gtk_file_dialog_open_multiple_finish(dialog, result, nullptr));
  } else if (GObjectPtr<GFile> file{gtk_file_dialog_open_finish(dialog, result, nullptr)}) {
    GListStore* one = g_list_store_new(G_TYPE_FILE);
    g_list_store_append(one, file.get());
    files.reset(G_LIST_MODEL(one));
  }
  answer_file_request(request.get(), files.get());
}
#else
void on_file_chooser_response(GtkNativeDialog* dialog, int response, gpointer data) {
  GObjectPtr<WebKitFileChooserRequest> request(WEBKIT_FILE_CHOOSER_REQUEST(data));
  GObjectPtr<GtkNativeDialog> owned_dialog(dialog);
  GObjectPtr<GListModel> files;
  if (response == GTK_RESPONSE_ACCEPT)
    files.reset(gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog)));
  answer_file_request(request.get(), files.get());
}
#endif

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  auto* parent = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view)));
  // Files only: WebKitGTK tells the shell nothing about a directory input, so a directory cannot be asked
  // for. The request is released by the handler of the dialog's answer, which always answers it.
#if GTK_CHECK_VERSION(4, 10, 0)
  // The desktop's file chooser through its portal where there is one, GTK's own dialog otherwise. The
  // dialog object is kept by its running operation until it answers.
  GObjectPtr<GtkFileDialog> dialog(gtk_file_dialog_new());
  gtk_file_dialog_set_modal(dialog.get(), TRUE);
  if (webkit_file_chooser_request_get_select_multiple(request)) {
    gtk_file_dialog_open_multiple(dialog.get(), parent, nullptr, on_files_chosen, g_object_ref(request));
  } else {
    gtk_file_dialog_open(dialog.get(), parent, nullptr, on_files_chosen, g_object_ref(request));
  }
#else
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser),
                                       webkit_file_chooser_request_get_select_multiple(request));
  g_signal_connect(chooser, "response", G_CALLBACK(on_file_chooser_response), g_object_ref(request));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
#endif
  return TRUE;
}

// Entries of the engine's menu that lead nowhere in this window: a second window, a file saved, or the
// inspector (developer extras are off, so the engine offers none; this keeps it so whatever its defaults
// become). Open Link, copying, editing and spelling suggestions stay.
bool leads_nowhere(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return true;
    default:
      return false;
  }
}

void remove_entries_leading_nowhere(WebKitContextMenu* menu) {
  for (GList* item = webkit_context_menu_get_items(menu); item;) {
    GList* next = item->next;
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(entry))
      remove_entries_leading_nowhere(submenu);
    if (leads_nowhere(webkit_context_menu_item_get_stock_action(entry)))
      webkit_context_menu_remove(menu, entry);
    item = next;
  }
  // A separator left at either end, or next to another, separates nothing.
  bool previous_was_separator = true;
  for (GList* item = webkit_context_menu_get_items(menu); item;) {
    GList* next = item->next;
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    bool separator = webkit_context_menu_item_is_separator(entry) != FALSE;
    if (separator && previous_was_separator) {
      webkit_context_menu_remove(menu, entry);
    } else {
      previous_was_separator = separator;
    }
    item = next;
  }
  if (GList* last = g_list_last(webkit_context_menu_get_items(menu))) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(last->data);
    if (webkit_context_menu_item_is_separator(entry))
      webkit_context_menu_remove(menu, entry);
  }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
  remove_entries_leading_nowhere(menu);
  return FALSE;  // show the (remaining) menu
}

// The engine's own print, which a frame's window.print (or the main frame's, reached through a frame)
// still calls: answered here, so no print dialog opens and nothing is printed; the core hears of it with
// the page's address. The main frame's window.print is the page bridge's and never gets this far.
gboolean on_print(WebKitWebView* view, WebKitPrintOperation*, gpointer data) {
  auto* state = static_cast<RequestState*>(data);
  const char* page = webkit_web_view_get_uri(view);
  try {
    if (state->report_refusal && page)
      state->report_refusal(Refusal::Print, page);
  } catch (...) {
    g_warning("vantrel: the print notice failed");
  }
  return TRUE;
}

}  // namespace

void attach_page_requests(WebKitWebView* view, const WebViewSettings& settings) {
  auto* state = new RequestState{settings.allow_media_capture, settings.report_refusal};
  g_signal_connect_data(
      view, "permission-request", G_CALLBACK(on_permission_request), state,
      [](gpointer data, GClosure*) { delete static_cast<RequestState*>(data); }, GConnectFlags(0));
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  g_signal_connect(view, "print", G_CALLBACK(on_print), state);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace vantrel::platform::gtk
