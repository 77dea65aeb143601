/*
 * Compares scripts embedded in the program with the files they were made from, two test fixtures
 * and one script of the page bridge.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/embed_fixture.hpp"
#include "window/bridge/embedded_scripts.hpp"

namespace vantrel {
namespace {

std::string read_file(const std::string& path) {
  // Binary mode, so no line ending is translated before the bytes are compared.
  std::ifstream in(path, std::ios::binary);
  // A missing file would read as empty and match the empty script, so opening is checked itself.
  EXPECT_TRUE(in.good()) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The embedded bytes are the file's bytes, exactly, with a NUL after them for C callers.
TEST(EmbedScripts, BytesAreTheFilesBytes) {
  struct Case {
    std::string_view embedded;
    std::string path;
  };
  const Case cases[] = {
      {test_scripts::tricky_bytes, VANTREL_TEST_DATA_DIR "/embed/tricky_bytes.js"},
      {test_scripts::empty, VANTREL_TEST_DATA_DIR "/embed/empty.js"},
      {window::scripts::ipc_global, VANTREL_SOURCE_DIR "/src/window/bridge/scripts/ipc_global.js"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.embedded, read_file(c.path));
    EXPECT_EQ(c.embedded.data()[c.embedded.size()], '\0');
  }
}

}  // namespace
}  // namespace vantrel
