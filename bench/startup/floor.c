/* The floor of the start-up benchmark: one GTK 4 window of the product's size with one web view loading
 * argv[1], the engine's defaults everywhere, nothing else. What the product costs above this is its own. */
#include <gtk/gtk.h>
#include <webkit/webkit.h>

static const char* start_url = "about:blank";

static void on_activate(GtkApplication* app, gpointer unused) {
  (void)unused;
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  gtk_window_set_title(GTK_WINDOW(window), "floor");
  GtkWidget* view = webkit_web_view_new();
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), start_url);
  gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char** argv) {
  if (argc > 1)
    start_url = argv[1];
  GtkApplication* app = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), NULL);
  /* The address is the benchmark's, not GTK's: GTK sees no arguments. */
  int status = g_application_run(G_APPLICATION(app), 0, NULL);
  g_object_unref(app);
  return status;
}
