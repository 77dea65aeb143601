// The opener against real child processes: a small launcher script written into a temporary directory
// records what it was given, so the test sees exactly what a real launcher would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "window/navigation/external_opener.hpp"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  return parts;
}

class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vantrel-opener-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
    fs::create_directory(dir_ / "calls");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A launcher that writes, per run, its arguments (each ended by NUL), and what it inherited: working
  // directory, one environment variable and where its standard streams point. Then exits with `status`.
  Launcher write_launcher(int status, bool takes_end_of_options = true, const std::string& extra = "") {
    fs::path program = dir_ / "launcher";
    fs::path calls = dir_ / "calls";
    std::ofstream script(program);
    script << "#!/bin/sh\n"
           << "out='" << calls.string() << "'/$$\n"
           << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.args\"\n"
           // Tested before any redirection of the script's own, so these are the streams it was given
           // (/dev/fd/N is the open file itself on Linux and macOS alike).
           << "streams=''\n"
           << "for fd in 0 1 2; do\n"
           << "  if [ /dev/fd/$fd -ef /dev/null ]; then streams=\"$streams/dev/null\n\"; "
           << "else streams=\"${streams}other\n\"; fi\n"
           << "done\n"
           << "{ pwd; printf '%s\\n' \"$VANTREL_OPENER_PROBE\"; printf '%s' \"$streams\"; } > \"$out.env\"\n"
           << extra << "exit " << status << "\n";
    script.close();
    fs::permissions(program, fs::perms::owner_all);
    return Launcher{program.string(), takes_end_of_options};
  }

  // The argument lists of every run so far.
  std::vector<std::vector<std::string>> calls() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& entry : fs::directory_iterator(dir_ / "calls")) {
      if (entry.path().extension() == ".args")
        out.push_back(split_nul(read_file(entry.path())));
    }
    return out;
  }

  std::vector<std::string> environment_of_only_call() const {
    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator(dir_ / "calls")) {
      if (entry.path().extension() != ".env")
        continue;
      std::istringstream in(read_file(entry.path()));
      for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    }
    return lines;
  }

  fs::path dir_;
};

// After every call, the child has been waited for: nothing is left to reap.
void expect_no_child_left() {
  int status = 0;
  pid_t reaped = waitpid(-1, &status, WNOHANG);
  EXPECT_LE(reaped, 0) << "a finished child was left behind";
}

TEST_F(OpenerTest, ShellMetacharactersArriveAsOneArgumentByteForByte) {
  Launcher launcher = write_launcher(0);
  const std::string address =
      "https://news.test/a b\t'c\"d;e&&f|g`touch pwned`$(touch pwned)$HOME*?[x]<>\\\n~#%20\xC3\xA9";
  ASSERT_TRUE(open_external(address, launcher).ok());
  EXPECT_EQ(calls(), (std::vector<std::vector<std::string>>{{"--", address}}));
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
  expect_no_child_left();
}

TEST_F(OpenerTest, ChildInheritsEnvironmentAndDirectoryWithStreamsOnDevNull) {
  Launcher launcher = write_launcher(0);
  ASSERT_EQ(setenv("VANTREL_OPENER_PROBE", "inherited value", 1), 0);
  auto result = open_external("https://news.test/", launcher);
  unsetenv("VANTREL_OPENER_PROBE");
  ASSERT_TRUE(result.ok()) << result.error().text();
  auto env = environment_of_only_call();
  ASSERT_EQ(env.size(), 5u);
  EXPECT_EQ(fs::path(env[0]), fs::current_path());
  EXPECT_EQ(env[1], "inherited value");
  EXPECT_EQ(env[2], "/dev/null");
  EXPECT_EQ(env[3], "/dev/null");
  EXPECT_EQ(env[4], "/dev/null");
}

TEST_F(OpenerTest, DashAddressFollowsEndOfOptionsOrIsRefused) {
  // A launcher that reads "--": the address comes after it and is not taken for an option.
  Launcher with_marker = write_launcher(0, true);
  ASSERT_TRUE(open_external("-n", with_marker).ok());
  EXPECT_EQ(calls(), (std::vector<std::vector<std::string>>{{"--", "-n"}}));

  // A launcher without "--" (like xdg-open): nothing is started at all.
  fs::remove_all(dir_ / "calls");
  fs::create_directory(dir_ / "calls");
  Launcher without_marker = write_launcher(0, false);
  auto refused = open_external("--help", without_marker);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().text().find("begins with \"-\""), std::string::npos) << refused.error().text();
  EXPECT_TRUE(calls().empty());
  // The same launcher still gets an ordinary address, alone, with no "--".
  ASSERT_TRUE(open_external("https://news.test/-x", without_marker).ok());
  EXPECT_EQ(calls(), (std::vector<std::vector<std::string>>{{"https://news.test/-x"}}));
  expect_no_child_left();
}

TEST_F(OpenerTest, StartErrorsAreTheSystemsOwn) {
  struct Case {
    fs::path program;
    int error;
  };
  fs::path not_executable = dir_ / "not-executable";
  std::ofstream(not_executable) << "#!/bin/sh\nexit 0\n";
  fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);
  for (const Case& c : {Case{dir_ / "missing" / "open", ENOENT}, Case{not_executable, EACCES}}) {
    auto result = open_external("https://news.test/", Launcher{c.program.string(), true});
    ASSERT_FALSE(result.ok()) << c.program;
    EXPECT_EQ(result.error().kind, "Io");
    EXPECT_NE(result.error().text().find(std::strerror(c.error)), std::string::npos) << result.error().text();
  }
  expect_no_child_left();
}

TEST_F(OpenerTest, FailureNamesTheCommandAndTheStatus) {
  Launcher launcher = write_launcher(1);
  auto result = open_external("https://news.test/a b", launcher);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "Launcher \"" + launcher.program +
                                       "\" \"--\" \"https://news.test/a b\" failed with exit status: 1");

  Launcher killed = write_launcher(0, false, "kill -TERM $$\n");
  auto by_signal = open_external("https://news.test/", killed);
  ASSERT_FALSE(by_signal.ok());
  EXPECT_EQ(by_signal.error().text(),
            "Launcher \"" + killed.program + "\" \"https://news.test/\" failed with signal: 15");
  expect_no_child_left();
}

TEST_F(OpenerTest, EachCallStartsItsOwnChild) {
  Launcher launcher = write_launcher(0);
  ASSERT_TRUE(open_external("https://news.test/same", launcher).ok());
  ASSERT_TRUE(open_external("https://news.test/same", launcher).ok());
  EXPECT_EQ(calls(), (std::vector<std::vector<std::string>>{{"--", "https://news.test/same"},
                                                            {"--", "https://news.test/same"}}));
  expect_no_child_left();
}

TEST(LauncherCommand, EndOfOptionsOnlyWhereTheLauncherTakesIt) {
  EXPECT_EQ(launcher_command(Launcher{"/usr/bin/open", true}, "https://a.test/"),
            (std::vector<std::string>{"/usr/bin/open", "--", "https://a.test/"}));
  EXPECT_EQ(launcher_command(Launcher{"/usr/bin/xdg-open", false}, "https://a.test/"),
            (std::vector<std::string>{"/usr/bin/xdg-open", "https://a.test/"}));
}

}  // namespace
}  // namespace vantrel
