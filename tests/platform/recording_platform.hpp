// A recording double of the platform interface, for what a real run cannot show: the order of native calls
// at start-up, the paths that only AppKit takes (reopen, opened URLs, activities) and failure paths.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "menu/application_menu.hpp"
#include "platform/application.hpp"
#include "platform/web_view.hpp"
#include "platform/window.hpp"

namespace vantrel::testing {

struct RecordingPlatform {
  std::vector<std::string> calls;
  platform::LoopHandler* handler = nullptr;
  // Steps run inside run_event_loop after the launch, each followed by the passes it caused.
  std::vector<std::function<void(platform::LoopHandler&)>> script;
  bool fail_create_event_loop = false;
  bool fail_create_window = false;
  std::optional<std::string> web_view_error;
  // What running_application_name() reports.
  std::optional<std::string> application_name = std::string("Vantrel");
  // When set, install_menu_bar fails with this text.
  std::optional<std::string> menu_bar_error;
  std::optional<menu::ApplicationMenu> installed_menu;
  std::vector<menu::AboutPanelInfo> about_panels_shown;
  bool stopped = false;
  bool wake_pending = false;
  std::vector<platform::WebViewSettings> web_views;
  std::vector<std::string> open_windows;  // labels, by id - 1
  // What screen_readers_reach_pages() reports, and the watches watch_screen_reader() was given.
  bool screen_readers_reach_pages = true;
  std::vector<std::function<void(bool)>> screen_reader_watches;

  // Runs loop passes while one is pending and the loop is not stopped, as the real loop would.
  void pump();
};

// The double of this test process; reset() before each test.
RecordingPlatform& recording_platform();
void reset_recording_platform();

}  // namespace vantrel::testing
