// Memory that the windows' drawing frees goes back to the system once they stop drawing, and not before.
//
// Without a GPU every frame of a window passes through a few buffers of the window's size (about 4 MiB at
// 1280x820): the frame the engine sends, the texture made of it and the image GTK draws the window into.
// Each of them is allocated and freed again within the frame. A buffer that comes from fresh pages costs a
// page fault into the kernel for each 4 KiB of it, which zeroes the page: about 3,000 faults a frame, most
// of the time the window's process spent on a page that changes every second. glibc gives such fresh pages
// in two ways: a block above its mmap threshold is mapped on its own and unmapped when freed, and free
// memory at the top of the heap above its trim threshold is handed back at once. Its own thresholds follow
// the largest block freed so far, the trim threshold to twice that block: once a frame freed two buffers
// next to one another at the top of the heap (typing and scrolling do), they went back and the next frame
// faulted them in again. So the mmap threshold is fixed at the largest value glibc allows and the trim
// threshold at twice that, as glibc pairs them: the buffers of a window under 8 million pixels (a whole
// 4K screen is just above) stay in the heap and are reused from frame to frame. What they leave free is
// given back by a trim once no window has drawn for a second and a half: a still page holds no more than
// before.
#include <malloc.h>

#include "platform/gtk/gtk_backend.hpp"

namespace vantrel::platform::gtk {
namespace {

// Longer than the gap between the frames of a page that changes every second, so that such a page keeps
// its buffers, and short enough that a still page gives them back soon after its last frame.
constexpr gint64 kQuietMicroseconds = 1'500'000;

guint g_trim_timer = 0;
gint64 g_last_frame = 0;

// One timer for all windows, armed by the first frame after a trim and moved on by later frames when it
// fires: a window that keeps drawing wakes the program for it once in each quiet period at most, and a
// still program not at all.
gboolean on_quiet_period(gpointer) {
  gint64 quiet_for = g_get_monotonic_time() - g_last_frame;
  if (quiet_for < kQuietMicroseconds) {
    g_trim_timer =
        g_timeout_add(guint((kQuietMicroseconds - quiet_for) / 1000) + 1, on_quiet_period, nullptr);
    return G_SOURCE_REMOVE;
  }
  g_trim_timer = 0;
  malloc_trim(0);
  return G_SOURCE_REMOVE;
}

void on_after_paint(GdkFrameClock*, gpointer) {
  g_last_frame = g_get_monotonic_time();
  if (!g_trim_timer)
    g_trim_timer = g_timeout_add(guint(kQuietMicroseconds / 1000), on_quiet_period, nullptr);
}

void watch_frames(GtkWidget* window, gpointer = nullptr) {
  // The frame clock belongs to the window's surface, made at realize and gone at unrealize, with the
  // handler.
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(window))
    g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), nullptr);
}

void on_toplevels_changed(GListModel* toplevels, guint position, guint, guint added, gpointer) {
  for (guint i = position; i < position + added; ++i) {
    GtkWidget* window = GTK_WIDGET(g_list_model_get_item(toplevels, i));
    g_signal_connect(window, "realize", G_CALLBACK(watch_frames), nullptr);
    if (gtk_widget_get_realized(window))
      watch_frames(window);
    g_object_unref(window);
  }
}

}  // namespace

void return_memory_after_drawing() {
  // glibc's limit for its mmap threshold (half its largest heap), and its own trim threshold for it.
  constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, 2 * kLargestHeapBlock);
  GListModel* toplevels = gtk_window_get_toplevels();
  on_toplevels_changed(toplevels, 0, 0, g_list_model_get_n_items(toplevels), nullptr);
  g_signal_connect(toplevels, "items-changed", G_CALLBACK(on_toplevels_changed), nullptr);
}

}  // namespace vantrel::platform::gtk
