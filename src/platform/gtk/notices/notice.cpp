// The notice bar on GTK: a bar laid over the top edge of the web view (inside the window's content, so
// below the menu bar), which neither moves the page nor takes keyboard focus, and an alert to assistive
// technology, named with its message. Its texts are set as plain text, never parsed as markup.
#include <exception>
#include <utility>

#include "platform/gtk/accessibility_bus.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/web_view_handlers.hpp"
#include "platform/notice.hpp"

namespace vantrel::platform {
namespace gtk {
namespace {

constexpr const char* kNoticeKey = "vantrel-notice";

struct NoticeBar {
  WebKitWebView* view = nullptr;  // owned by the overlay
  GtkWidget* bar = nullptr;
  GtkWidget* message = nullptr;
  GtkWidget* detail = nullptr;
  GtkWidget* action = nullptr;
  GtkWidget* dismiss = nullptr;
  guint timer = 0;
  bool shown = false;
  NoticeContent content;
  std::function<void()> on_button;
  std::function<void()> on_closed;

  ~NoticeBar() {
    if (timer)
      g_source_remove(timer);
  }
};

NoticeBar* bar_of(WindowId id) {
  GtkWindow* window = window_for_id(id);
  return window ? static_cast<NoticeBar*>(g_object_get_data(G_OBJECT(window), kNoticeKey)) : nullptr;
}

void run_guarded(const std::function<void()>& step) {
  if (!step)
    return;
  // Nothing the core throws may leave a GObject callback.
  try {
    step();
  } catch (const std::exception& e) {
    g_warning("vantrel: notice: %s", e.what());
  } catch (...) {
    g_warning("vantrel: notice: unknown error");
  }
}

// Keys that were on one of the bar's buttons go back to the page before the bar hides.
void return_focus_to_page(NoticeBar& bar) {
  GtkRoot* root = gtk_widget_get_root(bar.bar);
  GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
  if (focus && gtk_widget_is_ancestor(focus, bar.bar) && bar.view)
    gtk_widget_grab_focus(GTK_WIDGET(bar.view));
}

void close_bar(NoticeBar& bar, bool clicked_action) {
  if (bar.timer) {
    g_source_remove(bar.timer);
    bar.timer = 0;
  }
  bar.shown = false;
  return_focus_to_page(bar);
  gtk_widget_set_visible(bar.bar, FALSE);
  auto on_closed = std::move(bar.on_closed);
  auto on_button = std::move(bar.on_button);
  bar.on_closed = nullptr;
  bar.on_button = nullptr;
  // The close first: the action may show a notice of its own, which must not be taken for this one.
  run_guarded(on_closed);
  if (clicked_action)
    run_guarded(on_button);
}

gboolean on_timeout(gpointer data) {
  auto* bar = static_cast<NoticeBar*>(data);
  bar->timer = 0;
  close_bar(*bar, false);
  return G_SOURCE_REMOVE;
}

void on_action_clicked(GtkButton*, gpointer data) {
  close_bar(*static_cast<NoticeBar*>(data), true);
}

void on_dismiss_clicked(GtkButton*, gpointer data) {
  close_bar(*static_cast<NoticeBar*>(data), false);
}

GtkWidget* make_button(const char* label, GCallback handler, NoticeBar* bar) {
  GtkWidget* button = gtk_button_new_with_label(label);
  // A click leaves the keyboard focus where it was (in the page).
  gtk_widget_set_focus_on_click(button, FALSE);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  g_signal_connect(button, "clicked", handler, bar);
  return button;
}

}  // namespace

GtkWidget* wrap_in_notice_overlay(GtkWindow* window, WebKitWebView* view) {
  auto* bar = new NoticeBar{};
  bar->view = view;
  GtkWidget* overlay = gtk_overlay_new();
  gtk_overlay_set_child(GTK_OVERLAY(overlay), GTK_WIDGET(view));

  // The alert role tells screen readers what the bar is; its name, set with each message, what it says.
  bar->bar = GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_HORIZONTAL, "spacing", 12,
                                     "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT, nullptr));
  gtk_widget_add_css_class(bar->bar, "app-notification");
  gtk_widget_set_halign(bar->bar, GTK_ALIGN_FILL);
  gtk_widget_set_valign(bar->bar, GTK_ALIGN_START);
  gtk_widget_set_visible(bar->bar, FALSE);

  bar->message = gtk_label_new(nullptr);
  gtk_label_set_wrap(GTK_LABEL(bar->message), TRUE);
  gtk_label_set_xalign(GTK_LABEL(bar->message), 0);
  gtk_widget_set_hexpand(bar->message, TRUE);
  bar->detail = gtk_label_new(nullptr);
  gtk_label_set_selectable(GTK_LABEL(bar->detail), FALSE);
  bar->action = make_button("", G_CALLBACK(on_action_clicked), bar);
  bar->dismiss = make_button("Dismiss", G_CALLBACK(on_dismiss_clicked), bar);

  gtk_box_append(GTK_BOX(bar->bar), bar->message);
  gtk_box_append(GTK_BOX(bar->bar), bar->detail);
  gtk_box_append(GTK_BOX(bar->bar), bar->action);
  gtk_box_append(GTK_BOX(bar->bar), bar->dismiss);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), bar->bar);

  g_object_set_data_full(G_OBJECT(window), kNoticeKey, bar,
                         [](gpointer data) { delete static_cast<NoticeBar*>(data); });
  return overlay;
}

}  // namespace gtk

void show_notice(WindowId window, const NoticeContent& content, std::chrono::milliseconds duration,
                 std::function<void()> on_button, std::function<void()> on_closed) {
  gtk::require_main_thread("show_notice");
  gtk::NoticeBar* bar = gtk::bar_of(window);
  if (!bar)
    return;
  const bool fresh = !bar->shown || !(bar->content == content);
  if (fresh) {
    bar->content = content;
    gtk_label_set_text(GTK_LABEL(bar->message), content.message.c_str());
    gtk_label_set_text(GTK_LABEL(bar->detail), content.detail.c_str());
    gtk_widget_set_visible(bar->detail, !content.detail.empty());
    gtk_button_set_label(GTK_BUTTON(bar->action), content.button.c_str());
    gtk_widget_set_visible(bar->action, !content.button.empty());
    // Without a name of its own a screen reader would call the bar by its class.
    gtk_accessible_update_property(GTK_ACCESSIBLE(bar->bar), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   content.message.c_str(), -1);
    if (content.detail.empty()) {
      gtk_accessible_reset_property(GTK_ACCESSIBLE(bar->bar), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION);
    } else {
      gtk_accessible_update_property(GTK_ACCESSIBLE(bar->bar), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                     content.detail.c_str(), -1);
    }
  }
  // A replaced notice is not closed: its callbacks are dropped unrun.
  bar->on_button = std::move(on_button);
  bar->on_closed = std::move(on_closed);
  bar->shown = true;
  gtk_widget_set_visible(bar->bar, TRUE);
  if (bar->timer)
    g_source_remove(bar->timer);
  bar->timer = 0;
  if (duration > std::chrono::milliseconds::zero())
    bar->timer = g_timeout_add(static_cast<guint>(duration.count()), gtk::on_timeout, bar);
  if (fresh) {
    gtk::announce(bar->bar, content.detail.empty() ? content.message : content.message + " " + content.detail,
                  true);
  }
  // A notice that stays until it is closed waits for the user: the keys go to its first button, where a
  // screen reader reads it (with the bar it lies in) even where GTK cannot announce it.
  if (duration == std::chrono::milliseconds::zero())
    gtk_widget_grab_focus(content.button.empty() ? bar->dismiss : bar->action);
}

void load_in_web_view(WindowId window, const std::string& address) {
  gtk::require_main_thread("load_in_web_view");
  gtk::NoticeBar* bar = gtk::bar_of(window);
  // load_uri asks decide-policy first, like a link would.
  if (bar && bar->view)
    webkit_web_view_load_uri(bar->view, address.c_str());
}

std::string web_view_address(WindowId window) {
  gtk::require_main_thread("web_view_address");
  gtk::NoticeBar* bar = gtk::bar_of(window);
  const char* uri = bar && bar->view ? webkit_web_view_get_uri(bar->view) : nullptr;
  return uri ? uri : "";
}

void copy_to_clipboard(const std::string& text) {
  gtk::require_main_thread("copy_to_clipboard");
  if (GdkDisplay* display = gdk_display_get_default())
    gdk_clipboard_set_text(gdk_display_get_clipboard(display), text.c_str());
}

}  // namespace vantrel::platform
