#include "platform/gtk/sign_in/questions.hpp"

namespace vantrel::platform::gtk {
namespace {

constexpr char kQueueKey[] = "vantrel-questions";
constexpr char kGroupKey[] = "vantrel-sheet-group";

using QueueHolder = std::shared_ptr<QuestionQueue>;

QueueHolder* holder_of(gpointer view) {
  return static_cast<QueueHolder*>(g_object_get_data(G_OBJECT(view), kQueueKey));
}

void close_questions(gpointer view) {
  if (QueueHolder* holder = holder_of(view))
    (*holder)->close();
}

// The window's end: connected before any sheet exists, so it runs before a sheet that goes with its
// window could end on its own and let the next one show over a window on its way out.
void on_window_destroyed(GtkWidget*, gpointer view) {
  close_questions(view);
}

void on_view_destroyed(GtkWidget* view, gpointer) {
  close_questions(view);
}

struct Withdrawal {
  std::weak_ptr<QuestionQueue> queue;
  QuestionQueue::Ticket ticket = 0;
};

void on_request_cancelled(WebKitAuthenticationRequest*, gpointer data) {
  auto* withdrawal = static_cast<Withdrawal*>(data);
  if (auto queue = withdrawal->queue.lock())
    queue->withdraw(withdrawal->ticket);
}

// A modal dialog holds the input of every window in its window group, and windows are in one group
// unless given their own. A window with sheets gets a group of its own, which its sheets join as they are
// made transient for it: a sheet then holds its own window only, as a sheet does on macOS. A sign-in
// pop-up's sheet leaves the main window usable (it can close, and with it the pop-up and the sheet), and
// the main window's sheet leaves the pop-up usable.
void give_own_window_group(GtkWindow* window) {
  if (g_object_get_data(G_OBJECT(window), kGroupKey))
    return;
  GtkWindowGroup* group = gtk_window_group_new();
  gtk_window_group_add_window(group, window);  // the window holds the group from now on
  g_object_unref(group);
  g_object_set_data(G_OBJECT(window), kGroupKey, group);
}

}  // namespace

QuestionQueue& questions_of(WebKitWebView* view) {
  if (QueueHolder* holder = holder_of(view))
    return **holder;
  auto* holder = new QueueHolder(std::make_shared<QuestionQueue>());
  g_object_set_data_full(G_OBJECT(view), kQueueKey, holder,
                         [](gpointer data) { delete static_cast<QueueHolder*>(data); });
  g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroyed), nullptr);
  if (GtkWindow* window = sheet_parent(view)) {
    give_own_window_group(window);
    g_signal_connect_object(window, "destroy", G_CALLBACK(on_window_destroyed), view, GConnectFlags(0));
  }
  return **holder;
}

GtkWindow* sheet_parent(WebKitWebView* view) {
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
  return root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
}

QuestionQueue::EndSheet destroy_dialog(GtkWindow* dialog) {
  std::shared_ptr<GWeakRef> weak(new GWeakRef, [](GWeakRef* ref) {
    g_weak_ref_clear(ref);
    delete ref;
  });
  g_weak_ref_init(weak.get(), dialog);
  return [weak] {
    if (gpointer window = g_weak_ref_get(weak.get())) {
      gtk_window_destroy(GTK_WINDOW(window));
      g_object_unref(window);
    }
  };
}

void withdraw_when_cancelled(WebKitWebView* view, WebKitAuthenticationRequest* request,
                             QuestionQueue::Ticket ticket) {
  QueueHolder* holder = holder_of(view);
  if (!holder || ticket == 0)
    return;
  // Kept with the request; a withdrawal after the answer finds nothing to take off.
  g_signal_connect_data(
      request, "cancelled", G_CALLBACK(on_request_cancelled), new Withdrawal{*holder, ticket},
      [](gpointer data, GClosure*) { delete static_cast<Withdrawal*>(data); }, GConnectFlags(0));
}

}  // namespace vantrel::platform::gtk
