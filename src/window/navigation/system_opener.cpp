// The opener the main window uses, on every system: a LauncherQueue whose launchers the main loop collects
// when they end. A launcher may take long (open(1) waits until the browser has taken the address, which
// after a browser update or on a first-launch prompt lasts seconds, or as long as the prompt waits;
// xdg-open on a desktop it does not know runs the browser itself in the foreground), so the window never
// waits for one: the outcome arrives later, and a failure's notice with it.
#include <utility>

#include "platform/child_watch.hpp"
#include "window/navigation/external_opener.hpp"
#include "window/navigation/launcher_queue.hpp"

namespace vantrel {

SystemOpener system_opener(OpenFinished on_finished) {
  auto queue = LauncherQueue::create(system_launcher(), platform::watch_child, std::move(on_finished));
  return [queue](std::string address) { queue->open(std::move(address)); };
}

}  // namespace vantrel
