// The relay of the engine's standard error stream on Wayland: which line it drops, and that everything else
// arrives as it was written, through a real pipe.
#include "platform/gtk/engine_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace vantrel::platform::gtk {
namespace {

// As the web process writes them on Debian 12: a session bus without the portal, and no session bus.
constexpr char kNoPortal[] =
    "(process:2): Gdk-WARNING **: 09:44:04.488: Failed to read portal settings: "
    "GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: The name org.freedesktop.portal.Desktop was not "
    "provided by any .service files";
// Neither sample carries a line end; the tests add one, and the empty line before it, where a case
// needs them.
constexpr char kNoBus[] =
    "(process:2): Gdk-WARNING **: 09:43:19.798: Settings portal not found: Cannot autolaunch D-Bus without "
    "X11 $DISPLAY";

// The function judges a single line without its end. Most refused cases change one part of an
// accepted line: the program name, the process number, the domain, the level, the time or the
// message. The quoted case shows that the match must begin at the start of the line.
TEST(PortalSettingsWarning, OnlyTheWebProcessPortalWarning) {
  struct Case {
    const char* name;
    std::string line;
    bool dropped;
  };
  const Case cases[] = {
      {"no portal", kNoPortal, true},
      {"no bus", kNoBus, true},
      {"a portal without Settings",
       "(process:2): Gdk-WARNING **: 10:00:00.000: Failed to read portal settings: "
       "GDBus.Error:org.freedesktop.DBus.Error.UnknownMethod: No such interface",
       true},
      {"another pid in another sandbox",
       "(process:17): Gdk-WARNING **: 23:59:59.999: Settings portal not found: x", true},
      {"a named process (the program's own GTK)",
       "(vantrel:4711): Gdk-WARNING **: 09:44:04.488: Failed to read portal settings: x", false},
      {"another warning of GDK", "(process:2): Gdk-WARNING **: 09:44:04.488: Failed to read portal flags: x",
       false},
      {"another domain", "(process:2): Gtk-WARNING **: 09:44:04.488: Failed to read portal settings: x",
       false},
      {"a critical", "(process:2): Gdk-CRITICAL **: 09:44:04.488: Failed to read portal settings: x", false},
      {"no time", "(process:2): Gdk-WARNING **: Failed to read portal settings: x", false},
      {"a pid that is no number", "(process:x): Gdk-WARNING **: 09:44:04.488: Settings portal not found: x",
       false},
      {"quoted inside another line", std::string("note: ") + kNoBus, false},
      {"an empty line", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_portal_settings_warning(c.line), c.dropped);
  }
}

// Joins the parts that the filter lets through. Only the joined text is compared, so the tests do
// not depend on how many parts a chunk is split into.
std::string filtered(const std::string& chunk) {
  std::string out;
  filter_engine_output(chunk, [&out](std::string_view part) { out.append(part); });
  return out;
}

TEST(FilterEngineOutput, DropsTheWarningWithItsEmptyLineAndKeepsTheRest) {
  // The warning comes with an empty line in front, and both have to go. In "half\n<warning>\n"
  // that first line end closes the unfinished line, so "half\n" remains. In "\n\n<warning>\n" only
  // one of the two line ends belongs to the warning, so "\n" remains.
  const std::string warning = std::string("\n") + kNoPortal + "\n";
  struct Case {
    const char* name;
    std::string chunk;
    std::string out;
  };
  const Case cases[] = {
      {"the warning alone, as GLib writes it", warning, ""},
      {"without its empty line", std::string(kNoBus) + "\n", ""},
      {"between other lines", "first\n" + warning + "last\n", "first\nlast\n"},
      {"after another writer's unfinished line, whose line end it lends", "half" + warning, "half\n"},
      {"empty lines of others stay", "\n\nline\n\n", "\n\nline\n\n"},
      {"two empty lines before it: one is another's", "\n" + warning, "\n"},
      {"an empty line at the end stays", "line\n\n", "line\n\n"},
      {"an unfinished line goes on at once", "no end yet", "no end yet"},
      {"another warning with its empty line", "\n(process:2): Gdk-WARNING **: 09:44:04.488: Something else\n",
       "\n(process:2): Gdk-WARNING **: 09:44:04.488: Something else\n"},
      {"the warning without its line end is not yet a line", "\n" + std::string(kNoBus),
       "\n" + std::string(kNoBus)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(filtered(c.chunk), c.out);
  }
}

// The relay and the reader run on threads of their own while this thread writes. Without a reader
// emptying the second pipe, the long line would fill it, the relay would block, and in the end the
// writes here would too.
TEST(RelayEngineOutput, CopiesUntilEveryWriterHasClosedThePipe) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  std::thread relay([&] {
    relay_engine_output(in[0], out[1]);
    // The reader's loop ends when read returns 0, which needs the write end closed. Without this
    // line, joining the reader would wait forever.
    close(out[1]);
  });
  std::string got;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
      got.append(buffer, static_cast<size_t>(n));
  });
  // Two writers, as the program and a web process are: the relay goes on until both have closed. A line
  // longer than the pipe's buffer arrives in pieces and whole.
  int second = dup(in[1]);
  // With its line end this is 70001 bytes, more than the 65536 that a Linux pipe holds by default,
  // so it cannot pass in one go.
  const std::string long_line = std::string(70000, 'x') + "\n";
  // The unfinished text and its line end are written separately and must still come out as one
  // line, while the warning between the others disappears.
  const std::vector<std::string> writes = {"vantrel: one\n", "\n" + std::string(kNoPortal) + "\n",
                                           "two without an end", "\n", long_line};
  for (const auto& w : writes)
    ASSERT_EQ(write(in[1], w.data(), w.size()), static_cast<ssize_t>(w.size()));
  // The duplicate still holds the write end open, so the relay sees no end of input yet and has to
  // pass on the line written next.
  close(in[1]);
  ASSERT_EQ(write(second, "late\n", 5), 5);
  close(second);
  // Both threads are joined before the read ends are closed, as they read from those descriptors
  // until they finish. The joins also make it safe to look at the collected text.
  relay.join();
  reader.join();
  close(in[0]);
  close(out[0]);
  EXPECT_EQ(got, "vantrel: one\ntwo without an end\n" + long_line + "late\n");
}

}  // namespace
}  // namespace vantrel::platform::gtk
