// Whether assistive technologies can reach this program: decided before GTK and the engine look for an
// accessibility bus, so that a session without one gets no warning from either.
#pragma once

namespace vantrel::platform::gtk {

// Tells GTK and the engine that there is no accessibility bus when the session cannot have one: there is
// no session bus, or the session bus neither has nor can start the owner of org.a11y.Bus. Otherwise, and
// when the user names an accessibility bus (AT_SPI_BUS_ADDRESS) or sets GTK_A11Y or
// WEBKIT_A11Y_BUS_ADDRESS, nothing changes. Call before GTK starts and while the process has one thread.
void settle_accessibility_bus(bool session_bus);

}  // namespace vantrel::platform::gtk
