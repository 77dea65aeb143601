// The two questions of client certificates on GTK: which certificate, and a token's PIN. Each is a small
// modal window of its own, transient for the window that asked, whose every text is written here (the host
// as the engine reports it, the token's and certificates' names as the store reads them): nothing of a
// page's own words appears. Enter answers, Escape cancels, and closing the window cancels too.
#include <string>
#include <utility>

#include "platform/gtk/accessibility_bus.hpp"
#include "platform/gtk/sign_in/client_certificate.hpp"

namespace vantrel::platform::gtk {
namespace {

constexpr char kDialogKey[] = "vantrel-credential-dialog";

// What a dialog answers with, attached to its window: called once, by the first answer or by the window's
// end, whichever comes first; after the window is gone, so the next question never shows beside it.
template <class Answer>
struct Dialog {
  std::function<void(std::optional<Answer>)> done;
  GtkWindow* window = nullptr;
  GtkWidget* field = nullptr;  // the list or the PIN entry

  void finish(std::optional<Answer> answer) {
    if (!done)
      return;
    auto callback = std::exchange(done, nullptr);
    // This dialog goes with its window.
    gtk_window_destroy(window);
    callback(std::move(answer));
  }
};

template <class Answer>
Dialog<Answer>* dialog_of(gpointer window) {
  return static_cast<Dialog<Answer>*>(g_object_get_data(G_OBJECT(window), kDialogKey));
}

template <class Answer>
GtkWindow* make_window(GtkWindow* parent, const char* title, Dialog<Answer>* dialog) {
  // A dialog to assistive technology, named by its title (and described by its text, see describe).
  GtkWindow* window =
      GTK_WINDOW(g_object_new(GTK_TYPE_WINDOW, "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG, nullptr));
  gtk_window_set_title(window, title);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_default_size(window, 420, -1);
  if (parent)
    gtk_window_set_transient_for(window, parent);
  gtk_window_set_destroy_with_parent(window, TRUE);
  dialog->window = window;
  g_object_set_data_full(G_OBJECT(window), kDialogKey, dialog, [](gpointer data) {
    auto* owned = static_cast<Dialog<Answer>*>(data);
    // Destroyed without an answer (the parent went away): that is a cancel.
    if (owned->done)
      std::exchange(owned->done, nullptr)(std::nullopt);
    delete owned;
  });
  g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow* self, gpointer) -> gboolean {
                     dialog_of<Answer>(self)->finish(std::nullopt);
                     return TRUE;
                   }),
                   nullptr);
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(
      keys, "key-pressed",
      G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer data) -> gboolean {
        if (key != GDK_KEY_Escape)
          return FALSE;
        dialog_of<Answer>(data)->finish(std::nullopt);
        return TRUE;
      }),
      window);
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
  return window;
}

GtkWidget* wrapped_label(const std::string& text, bool bold = false) {
  GtkWidget* label = gtk_label_new(nullptr);
  if (bold) {
    char* markup = g_markup_printf_escaped("<b>%s</b>", text.c_str());
    gtk_label_set_markup(GTK_LABEL(label), markup);
    g_free(markup);
  } else {
    gtk_label_set_text(GTK_LABEL(label), text.c_str());
  }
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 52);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  return label;
}

// Cancel and the default button at the bottom right; `on_default` runs on the default button.
GtkWidget* button_row(GtkWindow* window, const char* default_title, GCallback on_default) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_halign(row, GTK_ALIGN_END);
  GtkWidget* cancel = gtk_button_new_with_label("Cancel");
  g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_window_close), window);
  GtkWidget* ok = gtk_button_new_with_label(default_title);
  gtk_widget_add_css_class(ok, "suggested-action");
  g_signal_connect_swapped(ok, "clicked", on_default, window);
  gtk_box_append(GTK_BOX(row), cancel);
  gtk_box_append(GTK_BOX(row), ok);
  gtk_window_set_default_widget(window, ok);
  return row;
}

GtkWidget* content_box(GtkWindow* window) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(box, 18);
  gtk_widget_set_margin_bottom(box, 18);
  gtk_widget_set_margin_start(box, 18);
  gtk_widget_set_margin_end(box, 18);
  gtk_window_set_child(window, box);
  return box;
}

// The dialog's text above its field, as screen readers read the dialog: its description, and what they
// are asked to read out as it appears.
void describe(GtkWindow* window, const std::string& text) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(window), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, text.c_str(),
                                 -1);
}

void choose_selected(GtkWindow* window) {
  auto* dialog = dialog_of<std::size_t>(window);
  GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(dialog->field));
  if (row)
    dialog->finish(static_cast<std::size_t>(gtk_list_box_row_get_index(row)));
}

// Up and Down move the choice wherever the focus is (the list, a button), so the keyboard alone chooses.
gboolean on_chooser_key(GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer data) {
  if (key != GDK_KEY_Up && key != GDK_KEY_Down)
    return FALSE;
  auto* list = GTK_LIST_BOX(dialog_of<std::size_t>(data)->field);
  GtkListBoxRow* row = gtk_list_box_get_selected_row(list);
  int index = row ? gtk_list_box_row_get_index(row) : 0;
  GtkListBoxRow* next = gtk_list_box_get_row_at_index(list, key == GDK_KEY_Down ? index + 1 : index - 1);
  if (next) {
    gtk_list_box_select_row(list, next);
    gtk_widget_grab_focus(GTK_WIDGET(next));
  }
  return TRUE;
}

void give_pin(GtkWindow* window) {
  auto* dialog = dialog_of<std::string>(window);
  const char* text = gtk_editable_get_text(GTK_EDITABLE(dialog->field));
  if (text && *text)
    dialog->finish(std::string(text));
}

}  // namespace

GtkWindow* show_certificate_chooser(GtkWindow* parent, const std::string& host,
                                    const std::vector<const CertificateCandidate*>& choices,
                                    std::function<void(std::optional<std::size_t>)> done) {
  auto* dialog = new Dialog<std::size_t>{std::move(done)};
  GtkWindow* window = make_window(parent, "Choose a Certificate", dialog);
  GtkWidget* box = content_box(window);
  const std::string heading = "https://" + host + " asks for a certificate";
  const std::string instruction = "Choose the certificate that identifies you to this server.";
  GtkWidget* instruction_label = wrapped_label(instruction);
  gtk_box_append(GTK_BOX(box), wrapped_label(heading, true));
  gtk_box_append(GTK_BOX(box), instruction_label);
  describe(window, heading + ". " + instruction);

  GtkWidget* list = gtk_list_box_new();
  gtk_accessible_update_relation(GTK_ACCESSIBLE(list), GTK_ACCESSIBLE_RELATION_LABELLED_BY, instruction_label,
                                 nullptr, -1);
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_BROWSE);
  gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(list), FALSE);
  for (const CertificateCandidate* choice : choices) {
    std::string detail = "Issued by " + choice->issuer;
    if (!choice->token_label.empty())
      detail += " \u00b7 on \u201c" + choice->token_label + "\u201d";
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    gtk_widget_set_margin_top(row, 6);
    gtk_widget_set_margin_bottom(row, 6);
    gtk_widget_set_margin_start(row, 8);
    gtk_box_append(GTK_BOX(row), wrapped_label(choice->subject, true));
    gtk_box_append(GTK_BOX(row), wrapped_label(detail));
    gtk_list_box_append(GTK_LIST_BOX(list), row);
    // The row a screen reader lands on is named by the certificate, as the bold line shows it.
    GtkWidget* list_row = gtk_widget_get_parent(row);
    gtk_accessible_update_property(GTK_ACCESSIBLE(list_row), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   choice->subject.c_str(), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   detail.c_str(), -1);
  }
  gtk_list_box_select_row(GTK_LIST_BOX(list), gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0));
  g_signal_connect_swapped(list, "row-activated", G_CALLBACK(choose_selected), window);
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(on_chooser_key), window);
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
  dialog->field = list;
  gtk_box_append(GTK_BOX(box), list);
  gtk_box_append(GTK_BOX(box), button_row(window, "Continue", G_CALLBACK(choose_selected)));
  gtk_window_present(window);
  gtk_widget_grab_focus(GTK_WIDGET(gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0)));
  announce(GTK_WIDGET(window), heading + ". " + instruction, false);
  return window;
}

GtkWindow* show_pin_dialog(GtkWindow* parent, const std::string& host, const std::string& token, bool retry,
                           std::function<void(std::optional<std::string>)> done) {
  auto* dialog = new Dialog<std::string>{std::move(done)};
  GtkWindow* window = make_window(parent, "PIN Required", dialog);
  GtkWidget* box = content_box(window);
  const std::string heading = "Enter the PIN of \u201c" + token + "\u201d";
  const std::string body =
      "https://" + host +
      " asks for the certificate on this token. The PIN is used for this sign-in only and is "
      "not kept.";
  const std::string wrong = "That PIN was wrong. Too many wrong PINs lock the token.";
  gtk_box_append(GTK_BOX(box), wrapped_label(heading, true));
  gtk_box_append(GTK_BOX(box), wrapped_label(body));
  if (retry)
    gtk_box_append(GTK_BOX(box), wrapped_label(wrong));
  const std::string spoken = heading + ". " + body + (retry ? " " + wrong : "");
  describe(window, spoken);
  GtkWidget* entry = gtk_password_entry_new();
  gtk_accessible_update_property(GTK_ACCESSIBLE(entry), GTK_ACCESSIBLE_PROPERTY_LABEL, "PIN", -1);
  gtk_password_entry_set_show_peek_icon(GTK_PASSWORD_ENTRY(entry), FALSE);
  g_signal_connect_swapped(entry, "activate", G_CALLBACK(give_pin), window);
  dialog->field = entry;
  gtk_box_append(GTK_BOX(box), entry);
  gtk_box_append(GTK_BOX(box), button_row(window, "Unlock", G_CALLBACK(give_pin)));
  gtk_window_present(window);
  gtk_widget_grab_focus(entry);
  announce(GTK_WIDGET(window), spoken, false);
  return window;
}

}  // namespace vantrel::platform::gtk
