#include "platform/gtk/engine_output.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace vantrel::platform::gtk {
namespace {

bool consume(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix)
    return false;
  text.remove_prefix(prefix.size());
  return true;
}

// One or more decimal digits.
bool consume_number(std::string_view& text) {
  size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9')
    ++n;
  text.remove_prefix(n);
  return n > 0;
}

// GLib's time of day before a warning's message: "HH:MM:SS.mmm: ".
bool consume_time(std::string_view& text) {
  constexpr std::string_view shape = "00:00:00.000: ";
  if (text.size() < shape.size())
    return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == '0' ? !digit : text[i] != shape[i])
      return false;
  }
  text.remove_prefix(shape.size());
  return true;
}

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;  // Nowhere to write to any more (a closed terminal): what is left of the chunk is dropped.
    data.remove_prefix(static_cast<size_t>(n));
  }
}

// Whether GDK will draw this process's windows on Wayland: it takes the first backend of GDK_BACKEND that
// opens (Wayland first when the variable is unset) and finds a Wayland compositor through WAYLAND_DISPLAY,
// as every Wayland session sets it. A session where it would find one without the variable only keeps the
// engine's line, as before.
bool wayland_session() {
  const char* backend = std::getenv("GDK_BACKEND");
  if (backend && *backend && std::strncmp(backend, "wayland", 7) != 0 && backend[0] != '*')
    return false;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display && *display;
}

[[noreturn]] void run_relay(int from) {
  // The relay ends when the last writer is gone: the program and every process of the engine. A signal
  // that ends the program from a terminal (Ctrl+C, a closed terminal) must not end it first, or the lines
  // still on their way would be lost.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  prctl(PR_SET_NAME, "vantrel-stderr", 0, 0, 0);
  // Nothing of the program's stays open here (its instance lock and sockets above all): only the pipe, as
  // the standard input, and the standard error stream the program was given.
  if (dup2(from, STDIN_FILENO) < 0)
    _exit(1);
  close(STDOUT_FILENO);
  if (close_range(3, ~0U, 0) != 0) {
    for (int fd = 3; fd < 65536; ++fd)
      close(fd);
  }
  relay_engine_output(STDIN_FILENO, STDERR_FILENO);
  _exit(0);
}

}  // namespace

bool is_portal_settings_warning(std::string_view line) {
  // "(process:2): Gdk-WARNING **: 12:00:00.000: Failed to read portal settings: GDBus.Error:…": the web
  // process runs GTK's start before the engine names it, and its pid is the one in its sandbox.
  if (!consume(line, "(process:") || !consume_number(line) || !consume(line, "): Gdk-WARNING **: ") ||
      !consume_time(line))
    return false;
  return consume(line, "Failed to read portal settings: ") || consume(line, "Settings portal not found: ");
}

void filter_engine_output(std::string_view chunk, const std::function<void(std::string_view)>& write) {
  bool held_empty_line = false;  // an empty line, written unless a warning follows it
  while (!chunk.empty()) {
    size_t end = chunk.find('\n');
    if (end == std::string_view::npos) {
      break;
    }
    std::string_view line = chunk.substr(0, end);
    if (line.empty()) {
      if (held_empty_line)
        write("\n");
      held_empty_line = true;
    } else if (is_portal_settings_warning(line)) {
      held_empty_line = false;
    } else {
      if (held_empty_line)
        write("\n");
      held_empty_line = false;
      write(chunk.substr(0, end + 1));
    }
    chunk.remove_prefix(end + 1);
  }
  if (held_empty_line)
    write("\n");
  if (!chunk.empty())
    write(chunk);
}

void relay_engine_output(int from, int to) {
  // The size of a pipe's buffer: one read takes whatever is waiting, whole writes only.
  static char buffer[65536];
  for (;;) {
    ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    filter_engine_output(std::string_view(buffer, static_cast<size_t>(n)),
                         [to](std::string_view part) { write_all(to, part); });
  }
}

void start_engine_output_relay() {
  // On a Wayland desktop the engine's sandboxed web process reads the desktop's settings through the
  // settings portal, as every sandboxed GTK program does (GDK decides so from the sandbox's /.flatpak-info,
  // which the engine makes for the desktop portal's sake, and no variable turns that off in GTK 4.8). A
  // session without a portal that offers Settings (a minimal compositor, or no session bus) makes it warn
  // on every start; its settings come from the program anyway. The web process writes to the standard
  // error stream it inherits from this process, so a relay process of its own reads that stream from a pipe
  // and passes everything on but that one warning. It is a process, not a thread, so that it outlives this
  // one: a crash report, or a line the engine's processes write while they end after it, still gets out.
  if (!wayland_session())
    return;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0)
    return;  // The stream stays as it was; the engine's line is the only difference.
  pid_t pid = fork();
  if (pid < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return;
  }
  if (pid == 0) {
    close(pipe_fds[1]);
    run_relay(pipe_fds[0]);
  }
  close(pipe_fds[0]);
  // dup2 leaves the new descriptor open across exec: the engine's processes inherit the pipe.
  if (dup2(pipe_fds[1], STDERR_FILENO) < 0) {
    close(pipe_fds[1]);
    return;  // The relay reads nothing and ends with this process.
  }
  close(pipe_fds[1]);
}

}  // namespace vantrel::platform::gtk
