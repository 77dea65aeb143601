// The lock and socket that keep one instance per user without a session bus. Two holders in one test
// process behave as two processes would: a lock taken through one open file is refused to another.
#include "platform/gtk/single_instance.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vantrel::platform::gtk {
namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vantrel-instance-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 2000) == 1;
  }

  fs::path dir_;
};

TEST(InstancePaths, LockBesideTheDataSocketInTheRuntimeDirectory) {
  auto with_runtime = instance_paths("/home/u/.local/share/com.x.vantrel", "/run/user/1", "com.x.vantrel");
  EXPECT_EQ(with_runtime.lock, "/home/u/.local/share/com.x.vantrel.lock");
  EXPECT_EQ(with_runtime.socket, "/run/user/1/com.x.vantrel.socket");
  auto without = instance_paths("/home/u/.local/share/com.x.vantrel", "", "com.x.vantrel");
  EXPECT_EQ(without.socket, "/home/u/.local/share/com.x.vantrel.socket");
}

TEST_F(SingleInstanceTest, TheSecondStartFindsTheLockTakenAndReachesTheFirst) {
  // The data directory's parent does not exist yet, as on a first start.
  auto paths = instance_paths((dir_ / "share" / "app").string(), (dir_ / "runtime").string(), "app");
  auto first = become_primary(paths);
  ASSERT_TRUE(first.ok()) << first.error().text();
  ASSERT_NE(first.value(), nullptr);
  ASSERT_GE(first.value()->listen_fd(), 0);
  struct stat st = {};
  ASSERT_EQ(stat(paths.socket.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto second = become_primary(paths);
  ASSERT_TRUE(second.ok()) << second.error().text();
  EXPECT_EQ(second.value(), nullptr);
  auto asked = ask_primary_to_present(paths);
  ASSERT_TRUE(asked.ok()) << asked.error().text();
  ASSERT_TRUE(readable(first.value()->listen_fd()));
  EXPECT_TRUE(first.value()->accept_present_request());
  // Nothing else waits: a spurious wake-up accepts nothing and does not block.
  EXPECT_FALSE(first.value()->accept_present_request());

  // Once the first has ended, the next start is the first again, over the old socket file.
  first.value().reset();
  auto third = become_primary(paths);
  ASSERT_TRUE(third.ok()) << third.error().text();
  ASSERT_NE(third.value(), nullptr);
  EXPECT_TRUE(ask_primary_to_present(paths).ok());
}

TEST_F(SingleInstanceTest, AStaleSocketFileDoesNotStopTheFirstInstance) {
  auto paths = instance_paths((dir_ / "app").string(), "", "app");
  // A socket file left by an instance that was killed: bound once, nobody listens on it any more.
  {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, paths.socket.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    close(fd);
  }
  auto first = become_primary(paths);
  ASSERT_TRUE(first.ok()) << first.error().text();
  ASSERT_NE(first.value(), nullptr);
  EXPECT_TRUE(ask_primary_to_present(paths).ok());
}

TEST_F(SingleInstanceTest, ALockThatCannotBeMadeIsAnError) {
  fs::path blocked = dir_ / "file";
  std::FILE* f = std::fopen(blocked.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // The lock's directory is a plain file.
  auto paths = instance_paths((blocked / "app").string(), "", "app");
  auto result = become_primary(paths);
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().text().find(paths.lock), std::string::npos) << result.error().text();
}

}  // namespace
}  // namespace vantrel::platform::gtk
