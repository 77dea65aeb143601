#include "app/fatal.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace vantrel {
namespace {

std::string current_thread_name() {
  char name[64] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0')
    return "<unnamed>";
  return name;
}

// Shortens an absolute path to the part from "src/" on, so reports do not depend on the build machine.
std::string_view project_relative(std::string_view file) {
  auto pos = file.rfind("/src/");
  return pos == std::string_view::npos ? file : file.substr(pos + 1);
}

}  // namespace

void write_fatal_report(std::string_view message, CodeLocation where) {
  std::string report = "vantrel: fatal error in thread '" + current_thread_name() + "' at " +
                       std::string(project_relative(where.file)) + ":" + std::to_string(where.line) + ":\n";
  report += message;
  report += "\nnote: Vantrel cannot continue; the lines above say why.\n";
  std::fputs(report.c_str(), stderr);
  std::fflush(stderr);
}

void fatal_exit(std::string_view message, CodeLocation where) {
  write_fatal_report(message, where);
  std::exit(kFatalExitStatus);
}

void fatal_abort(std::string_view message, CodeLocation where) {
  write_fatal_report(message, where);
  std::fputs("vantrel: aborting: the failure happened inside a system notification and cannot be passed on\n",
             stderr);
  std::fflush(stderr);
  std::abort();
}

std::string current_exception_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::string("an exception: ") + e.what();
  } catch (...) {
    return "an exception that is not a std::exception";
  }
}

}  // namespace vantrel
