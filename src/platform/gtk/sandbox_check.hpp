// Whether the engine can start its web processes in their sandbox here, asked before it tries: where the
// sandbox cannot make its namespaces, the engine ends the whole program with a trap instead of an error.
#pragma once

#include <gtk/gtk.h>

namespace vantrel::platform::gtk {

// Starts the check in the background: the sandbox program the engine uses (bubblewrap) is run with the
// namespaces the engine asks it for, around a program that does nothing. Call once, before GTK starts.
void start_sandbox_check();

// Waits for the check. When the sandbox cannot start, writes one line to standard error naming the cause
// (what bubblewrap said) and the remedy, shows a window saying that the web engine could not start in
// place of the dashboard's, and returns true; closing that window or its Quit button ends the program with
// status 1. False when the sandbox started, or when the check found no sandbox program to ask (then the
// engine's own start decides, as without the check).
bool explain_sandbox_failure(GtkApplication* app);

}  // namespace vantrel::platform::gtk
