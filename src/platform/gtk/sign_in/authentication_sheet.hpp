// Internal to the GTK backend: the sign-in sheet, a modal dialog transient for the window whose web view
// was challenged. It shows the core's text, answers once (submitted or not) and closes itself; it closes
// without an answer when the engine withdraws the request.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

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

// Called exactly once, unless the engine withdrew the request first.
using SheetDone = std::function<void(WebKitAuthenticationRequest* request, const SheetAnswer& answer)>;

void show_authentication_sheet(SheetRequest sheet, WebKitAuthenticationRequest* request, SheetDone done);

}  // namespace vantrel::platform::gtk
