// Internal to the GTK backend: the engine's authentication requests of a web view wait on its window's
// queue of questions (the core's QuestionQueue): one sheet at a time over the window, a question the same
// as one already asked answered with it, and everything still held answered when the window goes.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <utility>

#include "window/sign_in/question_queue.hpp"

namespace vantrel::platform::gtk {

// The queue of the window that holds `view`. Made with the first question; it closes (ends its sheet and
// answers what it holds with the safe answer) when that window or the view goes.
QuestionQueue& questions_of(WebKitWebView* view);

// The window a sheet for `view` goes over, or null when the view is in none.
GtkWindow* sheet_parent(WebKitWebView* view);

// How the queue ends a dialog it showed: the dialog is destroyed, if it is still there. The dialog's own
// answer on its way out then finds its turn over and answers nothing.
QuestionQueue::EndSheet destroy_dialog(GtkWindow* dialog);

// The question of `ticket` leaves the queue unanswered when the engine withdraws `request` (its load was
// stopped or replaced: the engine cancelled it itself).
void withdraw_when_cancelled(WebKitWebView* view, WebKitAuthenticationRequest* request,
                             QuestionQueue::Ticket ticket);

// `question`, the engine's `request`, on the queue of `view`'s window.
template <class Answer>
void ask_in_turn(WebKitWebView* view, WebKitAuthenticationRequest* request, QuestionKey key,
                 EngineQuestion<Answer> question, QuestionQueue::ShowSheet<Answer> show) {
  QuestionQueue::Ticket ticket =
      questions_of(view).ask<Answer>(std::move(key), std::move(question), std::move(show));
  withdraw_when_cancelled(view, request, ticket);
}

// A reference to a GObject that a copyable reply can hold.
template <class T>
std::shared_ptr<T> shared_ref(T* object) {
  g_object_ref(object);
  return std::shared_ptr<T>(object, [](T* held) { g_object_unref(held); });
}

}  // namespace vantrel::platform::gtk
