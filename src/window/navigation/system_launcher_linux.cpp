// The Linux launcher is a build setting (default xdg-open, which is on every freedesktop system). xdg-open
// takes no "--" (it rejects any argument that begins with "-"), so the opener refuses such an address
// itself instead of handing it over.
#include "app/build_config.hpp"
#include "platform/child_watch.hpp"
#include "window/navigation/external_opener.hpp"
#include "window/navigation/launcher_queue.hpp"

namespace vantrel {

Launcher system_launcher() {
  return Launcher{std::string(build_config::kLinuxLauncher), false};
}

// On a desktop it does not recognise, xdg-open runs the browser's Exec line in the foreground and returns
// only when the browser ends: the main loop must not wait for it. The queue starts the launcher and the
// main loop collects it when it ends.
SystemOpener system_opener(OpenFinished on_finished) {
  auto queue = LauncherQueue::create(system_launcher(), platform::watch_child, std::move(on_finished));
  return [queue](std::string address) { queue->open(std::move(address)); };
}

}  // namespace vantrel
