// The menu bar on GTK.
#include "platform/gtk/gtk_backend.hpp"
