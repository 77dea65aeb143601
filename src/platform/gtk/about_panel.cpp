// The About panel on GTK: the standard about dialog with the values the core passes, and nothing else.
// Without an icon value it shows no logo: GTK would fall back to the default window icon, and none is set.
#include <string>

#include "platform/about_panel.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace vantrel::platform {
namespace {

GdkTexture* texture_from(const RgbaImage& icon) {
  GBytes* bytes = g_bytes_new(icon.pixels.data(), icon.pixels.size());
  GdkTexture* texture =
      gdk_memory_texture_new(static_cast<int>(icon.width), static_cast<int>(icon.height), GDK_MEMORY_R8G8B8A8,
                             bytes, static_cast<gsize>(icon.width) * 4);
  g_bytes_unref(bytes);
  return texture;
}

}  // namespace

void show_about_panel(const menu::AboutPanelInfo& info) {
  gtk::require_main_thread("show_about_panel");
  GtkAboutDialog* about = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
  if (info.name)
    gtk_about_dialog_set_program_name(about, info.name->c_str());
  // The dialog has one version line: a short version, when there is one, leads as it does on macOS.
  if (info.short_version && info.version) {
    gtk_about_dialog_set_version(about, (*info.short_version + " (" + *info.version + ")").c_str());
  } else if (info.version || info.short_version) {
    gtk_about_dialog_set_version(about, (info.version ? *info.version : *info.short_version).c_str());
  }
  if (info.copyright)
    gtk_about_dialog_set_copyright(about, info.copyright->c_str());
  if (info.credits)
    gtk_about_dialog_set_comments(about, info.credits->c_str());
  if (info.icon) {
    gtk::GObjectPtr<GdkTexture> logo(texture_from(*info.icon));
    gtk_about_dialog_set_logo(about, GDK_PAINTABLE(logo.get()));
  }
  // Like the standard panel elsewhere: in front of the window the user works in, not modal. As a window of
  // the application it answers to the menu's shortcuts (Close Window closes it), and it is no window of the
  // core's: closing it ends nothing.
  if (GtkWindow* parent = gtk_application_get_active_window(gtk::application())) {
    gtk_window_set_transient_for(GTK_WINDOW(about), parent);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(about), TRUE);
  }
  gtk_window_set_application(GTK_WINDOW(about), gtk::application());
  gtk_window_present(GTK_WINDOW(about));
}

}  // namespace vantrel::platform
