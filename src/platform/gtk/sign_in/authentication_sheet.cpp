/*
 * Builds a modal window that asks for a user name and password and turns whatever ends it into one
 * callback. The showing function allocates a state record, hangs it on the window so that both go
 * together, fills the window and presents it. Buttons, Enter, Escape and the window's destruction
 * all lead to one finishing function, which lets only the first of them answer. That function
 * copies the fields, empties the password entry, destroys the window if that is still to do, and
 * calls back last.
 */
#include "platform/gtk/sign_in/authentication_sheet.hpp"

#include <algorithm>
#include <string>

#include "platform/gtk/accessibility_bus.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace vantrel::platform::gtk {
namespace {

// Owned by the dialog through its object data. The widget pointers are borrowed from the dialog's
// tree and hold no references.
struct SheetState {
  // Must stay the first member: show_authentication_sheet initialises the record with this one
  // braced value and leaves the rest to their defaults.
  SheetDone done;
  GtkWindow* dialog = nullptr;
  GtkWidget* user = nullptr;
  GtkWidget* password = nullptr;
  GtkWidget* remember = nullptr;
  bool finished = false;
};

// Answers once, once the dialog is gone (unless it is already being destroyed): the next question's sheet
// never shows while this one is still on screen.
void finish(SheetState* state, bool submitted, bool destroy_dialog) {
  if (state->finished)
    return;
  // Set before the window is destroyed below: its "destroy" signal calls finish again through
  // on_dialog_destroy, and that inner call has to return at the check above.
  state->finished = true;
  SheetAnswer answer;
  answer.submitted = submitted;
  if (submitted) {
    answer.user = gtk_editable_get_text(GTK_EDITABLE(state->user));
    answer.password = gtk_editable_get_text(GTK_EDITABLE(state->password));
    // The check box is null when remembering was not offered, which counts as no.
    answer.remember = state->remember && gtk_check_button_get_active(GTK_CHECK_BUTTON(state->remember));
  }
  // The typed password leaves the widgets as soon as it is taken.
  gtk_editable_set_text(GTK_EDITABLE(state->password), "");
  // The state goes with the dialog.
  SheetDone done = std::move(state->done);
  if (destroy_dialog)
    gtk_window_destroy(state->dialog);
  // The state may have been freed with the dialog by now, so only locals are used from here on.
  done(answer);
}

void on_submit(GtkWidget*, gpointer data) {
  finish(static_cast<SheetState*>(data), true, true);
}

// Cancelling sends an answer whose user and password are empty, whatever was typed.
void on_cancel(GtkWidget*, gpointer data) {
  finish(static_cast<SheetState*>(data), false, true);
}

gboolean on_escape(GtkWidget*, GVariant*, gpointer data) {
  finish(static_cast<SheetState*>(data), false, true);
  // TRUE tells GTK that the key was handled.
  return TRUE;
}

// Covers endings that begin outside the sheet's own controls, such as the title bar's close button
// or the parent's destruction. It passes false for destroy_dialog because the destruction is
// already under way.
void on_dialog_destroy(GtkWidget*, gpointer data) {
  finish(static_cast<SheetState*>(data), false, false);
}

GtkWidget* wrapped_label(const std::string& text, bool italic) {
  GtkWidget* label = gtk_label_new(nullptr);
  // Plain text, never markup: the realm is the server's text.
  gtk_label_set_text(GTK_LABEL(label), text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 50);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  if (italic) {
    PangoAttrList* attributes = pango_attr_list_new();
    // The list takes ownership of the attribute, and with no range set it covers the whole text.
    pango_attr_list_insert(attributes, pango_attr_style_new(PANGO_STYLE_ITALIC));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    // The label keeps its own reference to the list, so this one is dropped.
    pango_attr_list_unref(attributes);
  }
  return label;
}

GtkWidget* field_label(const std::string& text, GtkWidget* field) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 1);
  // gtk_label_new takes underscores literally, so this link creates no Alt shortcut; it only ties
  // the label to its field.
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), field);
  return label;
}

// Stores the entries in the state as it creates them, so it must run before anything can call
// finish with a submitted answer.
GtkWidget* build_content(SheetState* state, const SheetRequest& sheet) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(box, 18);
  gtk_widget_set_margin_bottom(box, 18);
  gtk_widget_set_margin_start(box, 18);
  gtk_widget_set_margin_end(box, 18);
  gtk_box_append(GTK_BOX(box), wrapped_label(sheet.text.heading, false));
  if (!sheet.text.realm_line.empty())
    gtk_box_append(GTK_BOX(box), wrapped_label(sheet.text.realm_line, true));
  if (!sheet.text.retry_note.empty())
    gtk_box_append(GTK_BOX(box), wrapped_label(sheet.text.retry_note, false));

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  state->user = gtk_entry_new();
  gtk_editable_set_text(GTK_EDITABLE(state->user), sheet.user.c_str());
  gtk_widget_set_hexpand(state->user, TRUE);
  state->password = gtk_password_entry_new();
  gtk_editable_set_text(GTK_EDITABLE(state->password), sheet.password.c_str());
  // Labels go in column 0 and fields in column 1, with the user in row 0 and the password in row
  // 1.
  gtk_grid_attach(GTK_GRID(grid), field_label(sheet.text.user_label, state->user), 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), state->user, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), field_label(sheet.text.password_label, state->password), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), state->password, 1, 1, 1, 1);
  gtk_box_append(GTK_BOX(box), grid);
  // Enter in either field submits at once, even while the other is empty; nothing here checks the
  // contents.
  g_signal_connect(state->user, "activate", G_CALLBACK(on_submit), state);
  g_signal_connect(state->password, "activate", G_CALLBACK(on_submit), state);

  if (sheet.can_remember) {
    state->remember = gtk_check_button_new_with_label(sheet.text.remember_label.c_str());
    gtk_check_button_set_active(GTK_CHECK_BUTTON(state->remember), sheet.remembered);
    gtk_box_append(GTK_BOX(box), state->remember);
  }

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  GtkWidget* cancel = gtk_button_new_with_label(sheet.text.cancel_label.c_str());
  GtkWidget* submit = gtk_button_new_with_label(sheet.text.submit_label.c_str());
  gtk_widget_add_css_class(submit, "suggested-action");
  g_signal_connect(cancel, "clicked", G_CALLBACK(on_cancel), state);
  g_signal_connect(submit, "clicked", G_CALLBACK(on_submit), state);
  gtk_box_append(GTK_BOX(buttons), cancel);
  gtk_box_append(GTK_BOX(buttons), submit);
  gtk_box_append(GTK_BOX(box), buttons);
  return box;
}

// What the sheet says above its fields, as one text for screen readers: the dialog's description.
std::string spoken_text(const SignInSheetText& text) {
  std::string spoken = text.heading;
  for (const std::string* part : {&text.realm_line, &text.retry_note}) {
    // Empty parts add no stray space: heading "A", realm line "B" and no retry note give "A B".
    if (!part->empty())
      spoken += " " + *part;
  }
  return spoken;
}

}  // namespace

GtkWindow* show_authentication_sheet(SheetRequest sheet, SheetDone done) {
  require_main_thread("show_authentication_sheet");
  auto* state = new SheetState{std::move(done)};
  // A dialog to assistive technology, named by its title and described by its text.
  GtkWidget* dialog =
      GTK_WIDGET(g_object_new(GTK_TYPE_WINDOW, "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG, nullptr));
  state->dialog = GTK_WINDOW(dialog);
  // The state lives as long as the dialog; its handlers below are the dialog's and its children's.
  g_object_set_data_full(G_OBJECT(dialog), "vantrel-sign-in-sheet", state,
                         [](gpointer data) { delete static_cast<SheetState*>(data); });
  gtk_window_set_title(state->dialog, sheet.text.title.c_str());
  gtk_window_set_modal(state->dialog, TRUE);
  gtk_window_set_resizable(state->dialog, FALSE);
  if (sheet.parent) {
    gtk_window_set_transient_for(state->dialog, sheet.parent);
    // If the parent goes first, the dialog goes with it, and the question is answered as
    // cancelled.
    gtk_window_set_destroy_with_parent(state->dialog, TRUE);
  }
  gtk_window_set_child(state->dialog, build_content(state, sheet));
  // Kept in a named string because both the accessible description and the announcement below use
  // it.
  const std::string spoken = spoken_text(sheet.text);
  gtk_accessible_update_property(GTK_ACCESSIBLE(dialog), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, spoken.c_str(),
                                 -1);
  // Has to follow build_content, which copies the password into the entry; wiped earlier, the
  // field would start empty.
  std::fill(sheet.password.begin(), sheet.password.end(), '\0');

  GtkEventController* shortcuts = gtk_shortcut_controller_new();
  gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(shortcuts), GTK_SHORTCUT_SCOPE_LOCAL);
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(shortcuts),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, static_cast<GdkModifierType>(0)),
                       gtk_callback_action_new(on_escape, state, nullptr)));
  gtk_widget_add_controller(dialog, shortcuts);

  g_signal_connect(dialog, "destroy", G_CALLBACK(on_dialog_destroy), state);
  // The first field has the keys, whether or not a stored user name fills it.
  gtk_window_set_focus(state->dialog, state->user);
  gtk_window_present(state->dialog);
  announce(dialog, spoken, false);
  // The pointer is borrowed: GTK owns the top-level window, and it is valid only until the sheet
  // is answered or destroyed.
  return state->dialog;
}

}  // namespace vantrel::platform::gtk
