#include "platform/gtk/sandbox_check.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

extern char** environ;

namespace vantrel::platform::gtk {
namespace {

// Where the distribution's engine runs bubblewrap from (its build names the path; Debian's and Ubuntu's
// is this one).
constexpr char kBubblewrap[] = "/usr/bin/bwrap";

pid_t g_check_pid = -1;
int g_check_stderr = -1;

// The engine starts its web processes without bubblewrap when the user switched its sandbox off, and
// inside Flatpak, where it asks Flatpak for the sandbox instead. (In a Docker container it still uses
// bubblewrap: measured with this engine.)
bool engine_uses_bubblewrap() {
  const char* off = std::getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
  if (off && std::strcmp(off, "0") != 0)
    return false;
  struct stat st = {};
  return stat("/.flatpak-info", &st) != 0;
}

std::string one_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  for (char& c : text) {
    if (c == '\n')
      c = ' ';
  }
  return text;
}

std::string program_path() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string("this program");
}

// What lets this program make user namespaces again. A package installs an AppArmor profile beside the
// program's name that allows them; where it is there but not loaded, loading it is the remedy.
std::string remedy() {
  std::string program = program_path();
  std::string profile = "/etc/apparmor.d/" + program.substr(program.rfind('/') + 1);
  struct stat st = {};
  if (stat(profile.c_str(), &st) == 0)
    return "allow it to create user namespaces by loading its AppArmor profile (apparmor_parser -r " +
           profile + ")";
  return "allow " + program +
         " to create user namespaces (an AppArmor profile with \"userns,\" for it, or the sysctl settings "
         "kernel.unprivileged_userns_clone=1 and user.max_user_namespaces above 0), or run it where "
         "namespaces can be made";
}

// The report of why the sandbox cannot start, or nothing.
std::optional<std::string> sandbox_failure() {
  if (g_check_pid < 0)
    return std::nullopt;
  std::string said;
  char buffer[512];
  for (;;) {
    ssize_t n = read(g_check_stderr, buffer, sizeof buffer);
    if (n > 0) {
      if (said.size() < 4096)
        said.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(g_check_stderr);
  int status = 0;
  while (waitpid(g_check_pid, &status, 0) < 0 && errno == EINTR) {
  }
  g_check_pid = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return std::nullopt;
  if (said.empty())
    said = "bubblewrap ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
  return "Vantrel cannot start its web engine: the engine's sandbox cannot create its namespaces here (" +
         one_line(said) + "). To fix this, " + remedy() + ".";
}

void show_failure_window(GtkApplication* app, const std::string& report) {
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "Vantrel");
  gtk_window_set_default_size(GTK_WINDOW(window), 480, -1);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(box, 24);
  gtk_widget_set_margin_bottom(box, 24);
  gtk_widget_set_margin_start(box, 24);
  gtk_widget_set_margin_end(box, 24);
  GtkWidget* heading = gtk_label_new("The web engine could not start");
  gtk_widget_add_css_class(heading, "title-2");
  gtk_label_set_xalign(GTK_LABEL(heading), 0);
  GtkWidget* text = gtk_label_new(
      "This system does not let Vantrel create the namespaces that its web engine's sandbox needs, so the "
      "dashboard cannot be shown.");
  // The same words as on standard error, which a program started from the desktop shows nowhere else.
  GtkWidget* details = gtk_label_new(report.c_str());
  gtk_label_set_selectable(GTK_LABEL(details), TRUE);
  for (GtkWidget* label : {text, details}) {
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
  }
  GtkWidget* quit = gtk_button_new_with_label("Quit");
  gtk_widget_set_halign(quit, GTK_ALIGN_END);
  gtk_box_append(GTK_BOX(box), heading);
  gtk_box_append(GTK_BOX(box), text);
  gtk_box_append(GTK_BOX(box), details);
  gtk_box_append(GTK_BOX(box), quit);
  gtk_window_set_child(GTK_WINDOW(window), box);

  // The program did not do what it was started for: status 1, however the window is closed.
  g_signal_connect(quit, "clicked", G_CALLBACK(+[](GtkButton*, gpointer) { std::exit(1); }), nullptr);
  g_signal_connect(window, "close-request",
                   G_CALLBACK(+[](GtkWindow*, gpointer) -> gboolean { std::exit(1); }), nullptr);
  // Enter quits; the keyboard focus starts on the button, not in the selectable details.
  gtk_window_set_default_widget(GTK_WINDOW(window), quit);
  gtk_window_set_focus(GTK_WINDOW(window), quit);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

void start_sandbox_check() {
  if (!engine_uses_bubblewrap() || access(kBubblewrap, X_OK) != 0)
    return;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0)
    return;
  // The namespaces the engine's bubblewrap makes for a web process (a user namespace too, for a user
  // other than root), around /bin/true; the whole file system read-only, as only the namespaces are in
  // question.
  const char* argv[] = {
      kBubblewrap,     "--ro-bind",         "/",  "/",         "--unshare-pid", "--unshare-uts",
      "--unshare-net", "--die-with-parent", "--", "/bin/true", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  pid_t pid = -1;
  int err = posix_spawn(&pid, kBubblewrap, &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (err != 0) {
    close(out[0]);
    return;
  }
  g_check_pid = pid;
  g_check_stderr = out[0];
}

bool explain_sandbox_failure(GtkApplication* app) {
  std::optional<std::string> report = sandbox_failure();
  if (!report)
    return false;
  std::fprintf(stderr, "%s\n", report->c_str());
  show_failure_window(app, *report);
  return true;
}

}  // namespace vantrel::platform::gtk
