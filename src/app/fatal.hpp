// Fatal failure reports: the only way Vantrel ends abnormally. A report is three or more lines on
// standard error: a header naming the thread and the position in the code, the message line(s), and a
// closing hint.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

inline constexpr int kFatalExitStatus = 101;

// Where a report was raised. (std::source_location is not usable with every compiler we build with.)
struct CodeLocation {
  const char* file;
  unsigned line;

  static constexpr CodeLocation current(const char* file = __builtin_FILE(),
                                        unsigned line = __builtin_LINE()) {
    return CodeLocation{file, line};
  }
};

// Writes the report and nothing else.
void write_fatal_report(std::string_view message, CodeLocation where = CodeLocation::current());

// Report, then exit with status 101. For failures before the event loop runs or during an ordinary pass.
[[noreturn]] void fatal_exit(std::string_view message, CodeLocation where = CodeLocation::current());

// Report, a short notice, then SIGABRT. For failures inside a notification that the windowing system sends
// to the application (the launch notification among them): such a failure cannot be passed back.
[[noreturn]] void fatal_abort(std::string_view message, CodeLocation where = CodeLocation::current());

// Describes the exception being handled, for a report: the `what()` of a std::exception, else a fixed
// text. Call it only inside a catch block. A backend catches everything where a toolkit callback calls
// the core, since no exception may unwind through the toolkit.
std::string current_exception_text();

}  // namespace vantrel
