// Process start-up: everything between main() and the event loop.
#pragma once

#include <string>
#include <vector>

#include "app/application.hpp"
#include "app/descriptor.hpp"

namespace vantrel {

inline constexpr std::size_t kDescriptorThreadStack = 8 * 1024 * 1024;

// The application builder: created with its defaults (among them the page-bridge key, whose failure
// is fatal), then given the start-up hook, then run with the descriptor.
class AppBuilder {
 public:
  AppBuilder() : AppBuilder(nullptr) {}
  // With the entropy source for the page-bridge key (null: the system's).
  explicit AppBuilder(EntropySource entropy);
  AppBuilder& setup(SetupHook hook);
  AppBuilder& args(std::vector<std::string> args);
  // Builds the application object; a failure is reported as "error while running Vantrel: ...".
  Result<std::unique_ptr<Application>> build(AppDescriptor descriptor);
  // build(), then the event loop. Never returns.
  [[noreturn]] void run(AppDescriptor descriptor);

 private:
  Application::Options options_;
};

// Builds the descriptor on a thread of its own with an 8 MiB stack and joins it. Any failure is fatal.
AppDescriptor build_descriptor_on_thread();

// The whole start-up: signals, thread name, builder, descriptor, build, loop.
[[noreturn]] void start_application(int argc, char** argv, SetupHook hook);

}  // namespace vantrel
