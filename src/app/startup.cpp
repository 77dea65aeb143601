/*
 * Takes the process from main's arguments to the running event loop. start_application fills an
 * AppBuilder, has the descriptor built on a separate thread and waits for it, then lets the
 * builder make and run the Application. A failed bridge key, descriptor or application build ends
 * in fatal_exit on this path.
 */
#include "app/startup.hpp"

#include <pthread.h>

#include <csignal>
#include <cstring>
#include <optional>

#include "app/fatal.hpp"
#include "app/thread_name.hpp"

namespace vantrel {
namespace {

struct DescriptorJob {
  // Empty until the thread stores its outcome; the optional is needed because this Result has no
  // default constructor.
  std::optional<Result<AppDescriptor>> result;
};

void* descriptor_thread_main(void* arg) {
  set_current_thread_name("descriptor");
  auto* job = static_cast<DescriptorJob*>(arg);
  job->result.emplace(build_app_descriptor(EmbeddedAssets{}));
  return nullptr;
}

}  // namespace

AppBuilder::AppBuilder(EntropySource entropy) {
  auto key = make_bridge_key(entropy);
  if (!key)
    fatal_exit(key.error().text());
  options_.bridge_key = std::move(key).value();
  // The default hook does nothing and succeeds.
  options_.setup = [](Application&) -> Result<void> { return {}; };
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  options_.setup = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::args(std::vector<std::string> args) {
  options_.args = std::move(args);
  return *this;
}

Result<std::unique_ptr<Application>> AppBuilder::build(AppDescriptor descriptor) {
  // The options are handed over as an rvalue, so don't rely on the builder's settings after this
  // call.
  return Application::build(std::move(descriptor), std::move(options_));
}

void AppBuilder::run(AppDescriptor descriptor) {
  auto app = build(std::move(descriptor));
  if (!app)
    fatal_exit("error while running Vantrel: " + app.error().debug());
  app.value()->run();
}

AppDescriptor build_descriptor_on_thread() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kDescriptorThreadStack);
  // The thread writes into this local, so the join must come before it is read or goes out of
  // scope.
  DescriptorJob job;
  pthread_t thread;
  int err = pthread_create(&thread, &attr, &descriptor_thread_main, &job);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error code instead of setting errno, so err itself goes to
  // strerror.
  if (err != 0)
    fatal_exit(std::string("unable to create thread with 8MiB stack: ") + std::strerror(err));
  pthread_join(thread, nullptr);
  // The first test catches a thread that stored nothing, the second a stored Error.
  if (!job.result || !*job.result) {
    // The thread's own report first, then what it means for start-up.
    write_fatal_report(job.result ? job.result->error().debug() : "the descriptor thread produced nothing");
    fatal_exit("the generated application description failed during its creation");
  }
  return std::move(*job.result).value();
}

void start_application(int argc, char** argv, SetupHook hook) {
  // With SIGPIPE ignored, writing to a closed pipe or socket fails with EPIPE instead of ending
  // the process.
  std::signal(SIGPIPE, SIG_IGN);
  set_current_thread_name("main");
  AppBuilder builder;
  builder.setup(std::move(hook));
  // Arguments are accepted and kept, never interpreted.
  builder.args(std::vector<std::string>(argv, argv + argc));
  AppDescriptor descriptor = build_descriptor_on_thread();
  builder.run(std::move(descriptor));
}

}  // namespace vantrel
