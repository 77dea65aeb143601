/*
 * Throws a table of values and checks, inside a catch-all handler, the text that
 * current_exception_text makes of each: a prefix plus what() for standard exceptions, one fixed
 * sentence for other values.
 */
#include "app/fatal.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace vantrel {
namespace {

// What a backend's report says about whatever the core threw into a toolkit callback.
TEST(CurrentExceptionText, NamesWhatWasThrown) {
  struct Case {
    const char* what;
    std::function<void()> thrower;
    std::string expected;
  };
  const Case cases[] = {
      {"a standard error", [] { throw std::runtime_error("the store is gone"); },
       "an exception: the store is gone"},
      {"an empty message", [] { throw std::logic_error(""); }, "an exception: "},
      {"not a std::exception", [] { throw 42; }, "an exception that is not a std::exception"},
      {"a pointer", [] { throw "text"; }, "an exception that is not a std::exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    try {
      c.thrower();
    } catch (...) {
      // An exception is current only while its handler runs, so the text is taken here and
      // compared afterwards.
      text = current_exception_text();
    }
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
}  // namespace vantrel
