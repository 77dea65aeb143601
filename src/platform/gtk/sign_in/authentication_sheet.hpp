// Internal to the GTK backend: the sign-in sheet, a modal dialog transient for the window whose web view
// was challenged. It shows the core's text, answers once (submitted or not) and closes itself. When it
// shows, and whether it ends early, is the window's queue of questions' to say.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "window/sign_in/sign_in_sheet.hpp"

namespace vantrel::platform::gtk {

struct SheetRequest {
  GtkWindow* parent = nullptr;
  SignInSheetText text;
  bool can_remember = false;  // "Remember this password" is shown
  std::string user;           // filled in from a stored password
  std::string password;
  bool remembered = false;
};

struct SheetAnswer {
  bool submitted = false;  // false: cancelled (Escape, Cancel, or the dialog closed)
  std::string user;
  std::string password;
  bool remember = false;
};

// Called exactly once, after the dialog is gone: destroyed by anyone, it answers as cancelled.
using SheetDone = std::function<void(const SheetAnswer& answer)>;

// Returns the dialog, which is destroyed with its answer.
GtkWindow* show_authentication_sheet(SheetRequest sheet, SheetDone done);

}  // namespace vantrel::platform::gtk
