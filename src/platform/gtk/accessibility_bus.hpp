// Whether assistive technologies can reach this program: decided before GTK and the engine look for an
// accessibility bus, so that a session without one gets no warning from either. Also what the program
// tells screen readers beyond what GTK's widgets tell of themselves, and what it learns of them.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace vantrel::platform::gtk {

// Asks screen readers to read `text` out now, for `widget` (which has just appeared), urgently or when
// they are done with what they are reading. GTK before 4.14 has no such request: there a screen
// reader finds the text in the window's tree, where the widget's name and description put it.
void announce(GtkWidget* widget, const std::string& text, bool urgent);

// Tells GTK and the engine that there is no accessibility bus when the session cannot have one: there is
// no session bus, or the session bus neither has nor can start the owner of org.a11y.Bus. Otherwise, and
// when the user names an accessibility bus (AT_SPI_BUS_ADDRESS) or sets GTK_A11Y or
// WEBKIT_A11Y_BUS_ADDRESS, nothing changes. Call before GTK starts and while the process has one thread.
void settle_accessibility_bus(bool session_bus);

}  // namespace vantrel::platform::gtk
