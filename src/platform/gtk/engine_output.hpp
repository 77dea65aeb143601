// What the engine's processes write to the standard error stream on a Wayland desktop, passed on without
// the one line that says only that the desktop offers no settings portal.
#pragma once

#include <functional>
#include <string_view>

namespace vantrel::platform::gtk {

// Whether `line` (without its line end) is the warning of the engine's sandboxed web process that it could
// not read the desktop's settings through the portal: "Failed to read portal settings: …" (a session bus
// without a Settings portal) or "Settings portal not found: …" (no session bus), as GLib writes it for a
// process without a program name.
bool is_portal_settings_warning(std::string_view line);

// Passes one chunk that came out of the stream to `write`, without each such warning and the empty line
// GLib writes before it. A warning is written whole in one write of less than a pipe's atomic size, so it
// is never cut between two chunks; everything else goes on unchanged and at once, an unfinished line too.
void filter_engine_output(std::string_view chunk, const std::function<void(std::string_view)>& write);

// Copies everything read from `from` to `to` through filter_engine_output, until every writer has closed
// `from`. A failed write loses that chunk and the copying goes on, so no writer is ever blocked.
void relay_engine_output(int from, int to);

// On a Wayland session, puts a relay between this process's standard error stream and where it led, which the
// engine's processes inherit with it. Must run before any other thread exists and before GTK starts.
void start_engine_output_relay();

}  // namespace vantrel::platform::gtk
