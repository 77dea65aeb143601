#include "window/bridge/page_bridge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/descriptor.hpp"
#include "window/bridge/json_text.hpp"

namespace vantrel::window {
namespace {

constexpr char kKey[] = "rx/9Ce7}Ha0b[Qz!m#4T";  // 20 Z85 characters, as make_bridge_key makes them
constexpr char kPage[] = "https://dashboard.meridianwork.example/";

// A call from the dashboard's top document, as the engine describes its sender.
CallSender main_frame() {
  return {true, "https://dashboard.meridianwork.example", kPage};
}

// The value of a JSON text, read back through an object member.
std::optional<std::string> json_string(const std::string& json) {
  auto object = parse_json_object("{\"v\":" + json + "}");
  return object ? object->string_member("v") : std::nullopt;
}

std::string percent_encode(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

class PageBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = build_app_descriptor({});
    ASSERT_TRUE(built.ok());
    descriptor_ = std::move(built).value();
  }

  std::shared_ptr<const PageBridge> make_bridge() {
    auto bridge = PageBridge::create(descriptor_, BridgeKey{kKey}, "main", "main",
                                     [this](std::string_view line) { lines_.emplace_back(line); });
    EXPECT_TRUE(bridge.ok());
    return bridge.ok() ? bridge.value() : nullptr;
  }

  static SchemeRequest scheme_call(std::string_view command, std::string key = kKey) {
    SchemeRequest request;
    request.method = "POST";
    request.url = "ipc://localhost/" + percent_encode(command);
    request.headers = {{"Content-Type", "application/json"},
                       {"x-vantrel-callback", "11"},
                       {"X-VANTREL-ERROR", "22"},
                       {"X-Vantrel-Key", std::move(key)}};
    request.body = "{\"some\":\"payload\"}";
    request.sender = main_frame();
    return request;
  }

  static std::string message_call(std::string_view command, std::string_view key = kKey) {
    return "{\"command\":" + json_quote(command) +
           ",\"callbackId\":11,\"errorId\":4294967295,\"payload\":{\"deep\":[[[{\"a\":[1,2.5e3,null,true]}]]]"
           "},"
           "\"options\":{\"firstPathBlocked\":true},\"key\":" +
           json_quote(key) + "}";
  }

  AppDescriptor descriptor_;
  std::vector<std::string> lines_;
};

const std::vector<std::string>& commands() {
  static const std::vector<std::string> list = {
      "app_name",              // a real command of the catalogue
      "",                      // empty
      std::string(5000, 'x'),  // very long
      "n\xC3\xA4me \xE2\x80\x94 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80",  // non-ASCII
      "odd name/?#%&+=\"'<>\\",        // characters with meaning in URLs, JSON and HTML
      "line\nbreak\ttab",              // control characters
      "Command x not allowed by ACL",  // looks like an answer
      "print",
      "start_dragging",
      "toggle_maximize",
  };
  return list;
}

std::string refusal_json(const std::string& command) {
  return json_quote("Command " + command + " not allowed by ACL");
}

TEST_F(PageBridgeTest, EveryCommandIsRefusedOnTheSchemePath) {
  auto bridge = make_bridge();
  for (const auto& command : commands()) {
    SCOPED_TRACE(command.substr(0, 40));
    auto answer = bridge->answer_scheme_request(scheme_call(command));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->content_type, "application/json");
    EXPECT_EQ(find_header(answer->headers, "Content-Type"), "application/json");
    EXPECT_EQ(find_header(answer->headers, "X-Vantrel-Outcome"), "error");
    EXPECT_EQ(find_header(answer->headers, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(find_header(answer->headers, "Access-Control-Expose-Headers"), "X-Vantrel-Outcome");
    EXPECT_EQ(json_string(answer->body), "Command " + command + " not allowed by ACL");
  }
  EXPECT_TRUE(lines_.empty());
}

TEST_F(PageBridgeTest, EveryCommandIsRefusedOnTheMessagePathThroughTheErrorCallback) {
  auto bridge = make_bridge();
  for (const auto& command : commands()) {
    SCOPED_TRACE(command.substr(0, 40));
    auto run = bridge->answer_message(message_call(command), main_frame());
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->id, 4294967295u);  // the error callback, not the success one
    EXPECT_EQ(run->answer_json, refusal_json(command));
    EXPECT_EQ(json_string(run->answer_json), "Command " + command + " not allowed by ACL");
  }
  EXPECT_TRUE(lines_.empty());
}

TEST_F(PageBridgeTest, AWrongKeyIsNeverAnsweredAndWritesOneLineWithNeitherKey) {
  const std::string wrong_keys[] = {
      "",                          // no key at all
      "rx/9Ce7}Ha0b[Qz!m#4U",      // one character off
      "rx/9Ce7}Ha0b[Qz!m#4",       // a prefix
      std::string(kKey) + "x",     // the key and more
      "RX/9CE7}HA0B[QZ!M#4T",      // another letter case
      "\"rx/9Ce7}Ha0b[Qz!m#4T\"",  // the key as JSON text
  };
  auto bridge = make_bridge();
  for (const auto& key : wrong_keys) {
    SCOPED_TRACE(key);
    lines_.clear();
    EXPECT_FALSE(bridge->answer_scheme_request(scheme_call("app_name", key)).has_value());
    EXPECT_FALSE(bridge->answer_message(message_call("app_name", key), main_frame()).has_value());
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_NE(lines_[0].find("ipc scheme"), std::string::npos);
    EXPECT_NE(lines_[1].find("message handler"), std::string::npos);
    for (const auto& line : lines_) {
      EXPECT_NE(line.find("key does not match"), std::string::npos) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos);
      EXPECT_EQ(line.find(kKey), std::string::npos) << line;
      EXPECT_EQ(line.find("rx/9"), std::string::npos) << line;
      if (!key.empty()) {
        EXPECT_EQ(line.find(key), std::string::npos) << line;
      }
    }
  }
  // A request without the key header is a wrong key as well.
  lines_.clear();
  auto request = scheme_call("app_name");
  request.headers.pop_back();
  EXPECT_FALSE(bridge->answer_scheme_request(request).has_value());
  EXPECT_EQ(lines_.size(), 1u);
}

TEST_F(PageBridgeTest, FetchingStoredAnswersSkipsTheGrantsAndFindsNothing) {
  auto bridge = make_bridge();
  auto answer = bridge->answer_scheme_request(scheme_call(kFetchStoredAnswerCommand));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(find_header(answer->headers, "X-Vantrel-Outcome"), "error");
  EXPECT_NE(answer->body, refusal_json(std::string(kFetchStoredAnswerCommand)));
  auto run = bridge->answer_message(message_call(kFetchStoredAnswerCommand), main_frame());
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->id, 4294967295u);
  EXPECT_EQ(run->answer_json, answer->body);
  // Its key is checked all the same.
  EXPECT_FALSE(bridge->answer_scheme_request(scheme_call(kFetchStoredAnswerCommand, "nope")).has_value());
}

// The refusal comes from the grant tables: a grant that matches the call lets it past the check (to a
// shell that has no handler for it), and a denial wins over a grant.
TEST_F(PageBridgeTest, TheGrantTablesDecide) {
  struct Case {
    const char* what;
    std::vector<GrantEntry> allowed;
    std::vector<GrantEntry> denied;
    bool refused;
  };
  const Case cases[] = {
      {"no entry", {}, {}, true},
      {"granted everywhere", {{"*", "*", "*"}}, {}, false},
      {"granted to this window, web view and origin",
       {{"main", "main", "https://dashboard.meridianwork.example"}},
       {},
       false},
      {"granted to another window", {{"other", "*", "*"}}, {}, true},
      {"granted to another web view", {{"*", "other", "*"}}, {}, true},
      {"granted to another origin", {{"*", "*", "https://evil.example"}}, {}, true},
      {"granted and denied", {{"*", "*", "*"}}, {{"main", "*", "*"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    descriptor_.access.allowed_commands.clear();
    descriptor_.access.denied_commands.clear();
    if (!c.allowed.empty())
      descriptor_.access.allowed_commands["app_name"] = c.allowed;
    if (!c.denied.empty())
      descriptor_.access.denied_commands["app_name"] = c.denied;
    auto bridge = make_bridge();
    auto answer = bridge->answer_scheme_request(scheme_call("app_name"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->body == refusal_json("app_name"), c.refused) << answer->body;
    // A grant for one command grants no other.
    EXPECT_EQ(bridge->answer_scheme_request(scheme_call("app_version"))->body, refusal_json("app_version"));
  }
}

// The document that sent a call decides its origin, whatever the web view shows: while a load is under
// way the web view already names the next page and the old page can still call. Embedded frames get no
// bridge, so their calls are dropped without an answer.
TEST(CallOriginTest, TheSenderDecides) {
  struct Case {
    const char* what;
    CallSender sender;
    std::optional<std::string> origin;  // nothing: dropped
  };
  const Case cases[] = {
      {"top document", {true, "https://dash.example", ""}, "https://dash.example"},
      {"top document with a port", {true, "https://dash.example:8443", ""}, "https://dash.example:8443"},
      {"default port is no port", {true, "https://dash.example:443", ""}, "https://dash.example"},
      {"host case folded", {true, "https://DASH.Example", ""}, "https://dash.example"},
      {"embedded frame, same origin", {false, "https://dash.example", ""}, std::nullopt},
      {"embedded frame, other origin", {false, "https://ads.example", ""}, std::nullopt},
      {"opaque origin of the top document", {true, "null", ""}, ""},
      {"the engine names no origin", {true, "", ""}, ""},
      {"nothing known", {std::nullopt, "", ""}, ""},
      // The scheme path: the engine gives the request's Origin header and its top document.
      {"request from the top document",
       {std::nullopt, "https://dash.example", "https://dash.example/a?b"},
       "https://dash.example"},
      {"request from a frame of another origin",
       {std::nullopt, "https://ads.example", "https://dash.example/"},
       std::nullopt},
      {"request from a frame on another port",
       {std::nullopt, "https://dash.example:8443", "https://dash.example/"},
       std::nullopt},
      {"request from a frame of another scheme",
       {std::nullopt, "http://dash.example", "https://dash.example/"},
       std::nullopt},
      {"request with no Origin header", {std::nullopt, "", "https://dash.example/x"}, "https://dash.example"},
      {"opaque origin does not borrow the top's", {std::nullopt, "null", "https://dash.example/"}, ""},
      {"top document with no host",
       {std::nullopt, "https://dash.example", "about:blank"},
       "https://dash.example"},
      {"unreadable origin", {std::nullopt, "not an origin", "https://dash.example/"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(call_origin(c.sender), c.origin);
  }
}

// A grant for the dashboard's origin applies to calls its document sends, and to no call from another
// document, even while the web view shows the dashboard's address.
TEST_F(PageBridgeTest, TheSendersOriginMeetsTheGrants) {
  descriptor_.access.allowed_commands["app_name"] = {{"*", "*", "https://dashboard.meridianwork.example"}};
  auto bridge = make_bridge();
  auto granted = [&](CallSender sender) {
    auto run = bridge->answer_message(message_call("app_name"), sender);
    EXPECT_TRUE(run.has_value());
    return run && *json_string(run->answer_json) != "Command app_name not allowed by ACL";
  };
  EXPECT_TRUE(granted(main_frame()));
  // The page being left, still running while the web view already shows the dashboard's address.
  EXPECT_FALSE(granted({true, "https://sign-in.example", ""}));
  EXPECT_FALSE(granted({true, "", ""}));  // an unknown sender gets no origin's grant

  SchemeRequest request = scheme_call("app_name");
  request.sender = {std::nullopt, "https://sign-in.example", ""};
  auto answer = bridge->answer_scheme_request(request);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->body, refusal_json("app_name"));
}

// A call from an embedded frame gets no answer on either path. A frame has no key, so it only gets this
// far with one it learnt; a wrong key is still named on the diagnostic stream.
TEST_F(PageBridgeTest, CallsFromEmbeddedFramesAreDropped) {
  descriptor_.access.allowed_commands["app_name"] = {{"*", "*", "*"}};
  auto bridge = make_bridge();
  SchemeRequest request = scheme_call("app_name");
  request.headers.push_back({"origin", "https://ads.example"});
  request.sender = {std::nullopt, "", kPage};
  EXPECT_FALSE(bridge->answer_scheme_request(request).has_value());
  // The same request from the top document is answered.
  request.headers.back().value = "https://dashboard.meridianwork.example";
  EXPECT_TRUE(bridge->answer_scheme_request(request).has_value());
  EXPECT_FALSE(
      bridge->answer_message(message_call("app_name"), {false, "https://dashboard.meridianwork.example", ""})
          .has_value());
  EXPECT_TRUE(lines_.empty());

  EXPECT_FALSE(bridge->answer_message(message_call("app_name", "wrong"), {false, "https://ads.example", ""})
                   .has_value());
  EXPECT_EQ(lines_.size(), 1u);
}

TEST_F(PageBridgeTest, TheDescriptorGrantsNothing) {
  EXPECT_TRUE(descriptor_.access.allowed_commands.empty());
  EXPECT_TRUE(descriptor_.access.denied_commands.empty());
}

TEST_F(PageBridgeTest, MessagesThatAreNotCallsGetNoAnswerAndNoLine) {
  const char* texts[] = {
      "",
      "not json",
      "[]",
      "{}",
      "{\"command\":5,\"key\":\"x\"}",
      "{\"command\":\"a\"",
      "{\"command\":\"a\"} x",
      "{\"command\":\"a\",\"payload\":[1,],\"key\":\"k\"}",
      "{\"command\":\"\\x\"}",
  };
  auto bridge = make_bridge();
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(bridge->answer_message(text, main_frame()).has_value());
  }
  EXPECT_TRUE(lines_.empty());
  // A call whose error callback id is missing or not a 32-bit number cannot be answered.
  for (const char* id :
       {"", ",\"errorId\":-1", ",\"errorId\":4294967296", ",\"errorId\":1.5", ",\"errorId\":\"3\""}) {
    SCOPED_TRACE(id);
    std::string text = "{\"command\":\"app_name\",\"key\":" + json_quote(kKey) + id + "}";
    EXPECT_FALSE(bridge->answer_message(text, main_frame()).has_value());
  }
}

TEST_F(PageBridgeTest, APreflightIsAnsweredWithoutRunningACall) {
  auto bridge = make_bridge();
  auto request = scheme_call("app_name", "");
  request.method = "OPTIONS";
  auto answer = bridge->answer_scheme_request(request);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 204);
  EXPECT_EQ(find_header(answer->headers, "Access-Control-Allow-Origin"), "*");
  EXPECT_NE(find_header(answer->headers, "Access-Control-Allow-Headers")->find("X-Vantrel-Key"),
            std::string::npos);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(PageBridgeTest, TheAssetSchemeFindsNothingForAnyPath) {
  auto bridge = make_bridge();
  for (const char* url :
       {"vantrel-asset://localhost/", "vantrel-asset://localhost", "vantrel-asset://localhost/index.html",
        "vantrel-asset://localhost/app.js", "vantrel-asset://localhost/a/b%20c.css?x#y", ""}) {
    SCOPED_TRACE(url);
    auto answer = bridge->answer_asset_request(url);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(find_header(answer.headers, "Content-Type"), answer.content_type);
  }
}

TEST_F(PageBridgeTest, TheAssetSchemeServesWhatTheTableHolds) {
  descriptor_.assets.assets["a/b c.css"] = {'x', '\0', 'y'};
  auto bridge = make_bridge();
  auto found = bridge->answer_asset_request("vantrel-asset://localhost/a/b%20c.css");
  EXPECT_EQ(found.status, 200);
  EXPECT_EQ(found.body, std::string("x\0y", 3));
  EXPECT_EQ(bridge->answer_asset_request("vantrel-asset://localhost/a/b.css").status, 404);
}

TEST_F(PageBridgeTest, TheKeyReachesTheTransportScriptOnly) {
  auto bridge = make_bridge();
  const auto& scripts = bridge->user_scripts();
  ASSERT_EQ(scripts.size(), 9u);
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    SCOPED_TRACE(i);
    bool has_key = scripts[i].find(json_quote(kKey)) != std::string::npos;
    EXPECT_EQ(has_key, i == 2);
    EXPECT_EQ(scripts[i].find(kBridgeKeyPlaceholder), std::string::npos);
  }
  // In the order pages rely on: ipc first, the flag and bridge object before anything that fills it in.
  EXPECT_NE(scripts[0].find("'ipc'"), std::string::npos);
  EXPECT_NE(scripts[1].find("__VANTREL__"), std::string::npos);
  EXPECT_NE(scripts[2].find("ipc://localhost/"), std::string::npos);
  EXPECT_NE(scripts[3].find("currentWebview"), std::string::npos);
  EXPECT_NE(scripts[4].find("registerCallback"), std::string::npos);
  EXPECT_NE(scripts[5].find("delimiter"), std::string::npos);
  EXPECT_NE(scripts[6].find("unregisterListener"), std::string::npos);
  EXPECT_NE(scripts[7].find("data-vantrel-drag-region"), std::string::npos);
  EXPECT_NE(scripts[8].find("window.print"), std::string::npos);
}

TEST_F(PageBridgeTest, AnEmptyKeyIsRefusedAtCreation) {
  EXPECT_FALSE(PageBridge::create(descriptor_, BridgeKey{""}, "main", "main").ok());
}

}  // namespace
}  // namespace vantrel::window
