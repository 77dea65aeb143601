#include "window/sign_in/question_queue.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

using Answer = std::optional<Credentials>;
using Reply = QuestionQueue::Reply<Answer>;

Challenge basic(std::string host, std::uint16_t port = 443) {
  Challenge challenge;
  challenge.kind = ChallengeKind::Basic;
  challenge.scheme = "https";
  challenge.host = std::move(host);
  challenge.port = port;
  return challenge;
}

// Protection spaces by letter; "-" is a question that joins none (a PIN).
QuestionKey key(const std::string& name) {
  if (name == "A")
    return QuestionKey::password(basic("dashboard.corp-example.test"), "Staff");
  if (name == "B")
    return QuestionKey::password(basic("dashboard.corp-example.test"), "Records");
  if (name == "C")
    return QuestionKey::password(basic("files.corp-example.test"), "Staff");
  return QuestionKey();
}

// A window's queue with a stand-in for the sheets: records which sheets showed and ended, and what the
// engine heard for each question ("-" for no credential).
struct Window {
  std::vector<std::string> shown;
  std::vector<std::string> ended;
  std::vector<std::string> heard;
  std::map<std::string, Reply> replies;  // by the question a sheet was shown for
  std::map<std::string, QuestionQueue::Ticket> tickets;
  // Last: it goes first, answering what it holds while the records above are still there.
  QuestionQueue queue;

  PasswordQuestion question(const std::string& name) {
    return PasswordQuestion(
        [this, name](Answer answer) { heard.push_back(name + "=" + (answer ? answer->user : "-")); });
  }

  void ask(const std::string& name, const std::string& space) {
    tickets[name] = queue.ask(key(space), question(name), [this, name](Reply reply) {
      shown.push_back(name);
      replies.insert_or_assign(name, reply);
      return [this, name] { ended.push_back(name); };
    });
  }
};

using Strings = std::vector<std::string>;

TEST(QuestionQueue, OneSheetAtATimeAndOneAnswerPerQuestion) {
  // A script of what the engine and the user do: "ask q1 A" (question q1 for space A), "answer q1 alice"
  // (the sheet shown for q1 answers; "" cancels), "again q1 bob" (that sheet answers a second time: it
  // must be ignored), "withdraw q1" (the engine takes q1 back), "close" (the window closes),
  // "screen q1" (the sheets shown so far).
  struct Case {
    const char* name;
    Strings script;
    Strings shown;
    Strings ended;
    Strings heard;
  };
  const Case cases[] = {
      {"one question: shown at once, answered once",
       {"ask q1 A", "screen q1", "answer q1 alice"},
       {"q1"},
       {},
       {"q1=alice"}},
      {"two protection spaces: one sheet, then the other",
       {"ask q1 A", "ask q2 B", "screen q1", "answer q1 alice", "screen q1 q2", "answer q2 bob"},
       {"q1", "q2"},
       {},
       {"q1=alice", "q2=bob"}},
      {"another host, same realm: its own sheet",
       {"ask q1 A", "ask q2 C", "answer q1 alice", "answer q2 bob"},
       {"q1", "q2"},
       {},
       {"q1=alice", "q2=bob"}},
      {"the space on screen again: it takes that sheet's answer",
       {"ask q1 A", "ask q2 A", "screen q1", "answer q1 alice"},
       {"q1"},
       {},
       {"q1=alice", "q2=alice"}},
      {"a space that waits again: it joins the waiting sheet",
       {"ask q1 A", "ask q2 B", "ask q3 B", "answer q1 alice", "answer q2 bob"},
       {"q1", "q2"},
       {},
       {"q1=alice", "q2=bob", "q3=bob"}},
      {"cancelled: every question of the sheet gets no credential, and the next sheet shows",
       {"ask q1 A", "ask q2 A", "ask q3 B", "answer q1 ", "screen q1 q3"},
       {"q1", "q3"},
       {},
       {"q1=-", "q2=-"}},
      {"questions that join none each get a sheet",
       {"ask p1 -", "ask p2 -", "answer p1 alice", "answer p2 bob"},
       {"p1", "p2"},
       {},
       {"p1=alice", "p2=bob"}},
      {"a second answer of the same sheet is ignored",
       {"ask q1 A", "answer q1 alice", "again q1 bob"},
       {"q1"},
       {},
       {"q1=alice"}},
      {"closing the window ends the sheet and gives every question the safe answer",
       {"ask q1 A", "ask q2 A", "ask q3 B", "close", "again q1 alice"},
       {"q1"},
       {"q1"},
       {"q1=-", "q2=-", "q3=-"}},
      {"a question after the window closed gets the safe answer at once",
       {"ask q1 A", "close", "ask q2 B"},
       {"q1"},
       {"q1"},
       {"q1=-", "q2=-"}},
      {"closing twice answers nothing twice", {"ask q1 A", "close", "close"}, {"q1"}, {"q1"}, {"q1=-"}},
      {"withdrawn on screen and alone: the sheet ends unanswered and the next shows",
       {"ask q1 A", "ask q2 B", "withdraw q1", "screen q1 q2", "again q1 alice", "answer q2 bob"},
       {"q1", "q2"},
       {"q1"},
       {"q2=bob"}},
      {"withdrawn while another joined it: the sheet stays for that one",
       {"ask q1 A", "ask q2 A", "withdraw q1", "answer q1 alice"},
       {"q1"},
       {},
       {"q2=alice"}},
      {"withdrawn while waiting: its sheet never shows",
       {"ask q1 A", "ask q2 B", "withdraw q2", "answer q1 alice", "close"},
       {"q1"},
       {},
       {"q1=alice"}},
      {"withdrawn after its answer: nothing more",
       {"ask q1 A", "answer q1 alice", "withdraw q1"},
       {"q1"},
       {},
       {"q1=alice"}},
  };
  for (const auto& test : cases) {
    Window window;
    for (const std::string& step : test.script) {
      std::string op = step.substr(0, step.find(' '));
      std::string rest = step.size() > op.size() ? step.substr(op.size() + 1) : "";
      std::string name = rest.substr(0, rest.find(' '));
      std::string value = rest.size() > name.size() ? rest.substr(name.size() + 1) : "";
      Answer answer = value.empty() ? Answer() : Answer(Credentials{value, "pw", false});
      if (op == "ask") {
        window.ask(name, value);
      } else if (op == "answer") {
        EXPECT_TRUE(window.replies.at(name)(answer)) << test.name << ": " << step;
      } else if (op == "again") {
        EXPECT_FALSE(window.replies.at(name)(answer)) << test.name << ": " << step;
      } else if (op == "withdraw") {
        window.queue.withdraw(window.tickets.at(name));
      } else if (op == "close") {
        window.queue.close();
      } else if (op == "screen") {
        Strings expected;
        for (std::size_t at = 0; at < rest.size();) {
          std::size_t end = std::min(rest.find(' ', at), rest.size());
          expected.push_back(rest.substr(at, end - at));
          at = end + 1;
        }
        EXPECT_EQ(window.shown, expected) << test.name << ": " << step;
      }
    }
    EXPECT_EQ(window.shown, test.shown) << test.name;
    EXPECT_EQ(window.ended, test.ended) << test.name;
    EXPECT_EQ(window.heard, test.heard) << test.name;
  }
}

TEST(QuestionQueue, TheWindowsEndAnswersWhatItStillHolds) {
  std::vector<std::string> heard;
  std::optional<Reply> late;
  {
    QuestionQueue queue;
    for (const char* space : {"A", "B", "-"}) {
      queue.ask(key(space), PasswordQuestion([&heard, space](Answer answer) {
                  heard.push_back(std::string(space) + (answer ? "=given" : "=-"));
                }),
                [&late](Reply reply) {
                  late = reply;
                  return QuestionQueue::EndSheet();
                });
    }
    EXPECT_EQ(queue.questions_on_screen(), 1u);
    EXPECT_EQ(queue.sheets_waiting(), 2u);
  }
  EXPECT_EQ(heard, (Strings{"A=-", "B=-", "-=-"}));
  // The sheet answers after its window's queue is gone: nothing happens.
  ASSERT_TRUE(late);
  EXPECT_FALSE(late->on_screen());
  EXPECT_FALSE((*late)(Credentials{"alice", "pw", false}));
}

TEST(QuestionQueue, ASheetThatCannotShowAnswersAtOnceAndTheNextShows) {
  Window window;
  // No window to show the first sheet on: it answers inside its show.
  window.queue.ask(key("A"), window.question("q1"), [&window](Reply reply) {
    window.shown.push_back("q1");
    EXPECT_TRUE(reply(std::nullopt));
    return QuestionQueue::EndSheet([&window] { window.ended.push_back("q1"); });
  });
  window.ask("q2", "B");
  EXPECT_EQ(window.shown, (Strings{"q1", "q2"}));
  // A sheet that fails to show: its question gets the safe answer, and the next sheet shows.
  Window failing;
  failing.queue.ask(key("A"), failing.question("q1"),
                    [](Reply) -> QuestionQueue::EndSheet { throw std::runtime_error("no sheet"); });
  failing.ask("q2", "B");
  EXPECT_EQ(failing.heard, (Strings{"q1=-"}));
  EXPECT_EQ(failing.shown, (Strings{"q2"}));
  // The first sheet's end is never called: it was answered, not ended.
  window.queue.close();
  EXPECT_EQ(window.ended, (Strings{"q2"}));
  EXPECT_EQ(window.heard, (Strings{"q1=-", "q2=-"}));
}

// The engine may ask its next question while it hears an answer (a wrong password is asked for again):
// that question waits behind the ones that waited already, and no second sheet shows meanwhile.
TEST(QuestionQueue, AQuestionAskedWhileAnAnswerIsHeardWaitsItsTurn) {
  Window window;
  bool asked_again = false;
  window.queue.ask(key("A"), PasswordQuestion([&](Answer) {
                     window.heard.push_back("q1");
                     if (!asked_again) {
                       asked_again = true;
                       window.ask("retry", "A");
                       EXPECT_EQ(window.shown, (Strings{"q1"}));
                     }
                   }),
                   [&window](Reply reply) {
                     window.shown.push_back("q1");
                     window.replies.insert_or_assign("q1", reply);
                     return QuestionQueue::EndSheet();
                   });
  window.ask("q2", "B");
  window.replies.at("q1")(Credentials{"alice", "wrong", false});
  EXPECT_EQ(window.shown, (Strings{"q1", "q2"}));
  window.replies.at("q2")(Credentials{"bob", "pw", false});
  EXPECT_EQ(window.shown, (Strings{"q1", "q2", "retry"}));
}

TEST(QuestionKey, APasswordJoinsOnlyItsOwnProtectionSpace) {
  Challenge base = basic("dashboard.corp-example.test");
  QuestionKey same = QuestionKey::password(base, "Staff");
  struct Case {
    const char* name;
    Challenge challenge;
    std::string realm;
    bool joins;
  };
  auto with = [&](auto change) {
    Challenge changed = base;
    change(changed);
    return changed;
  };
  const Case cases[] = {
      {"the same space", base, "Staff", true},
      {"another realm", base, "Records", false},
      {"a realm that differs only in case", base, "staff", false},
      {"another host", with([](Challenge& c) { c.host = "files.corp-example.test"; }), "Staff", false},
      {"another port", with([](Challenge& c) { c.port = 8443; }), "Staff", false},
      {"no port given", with([](Challenge& c) { c.port.reset(); }), "Staff", false},
      {"another scheme", with([](Challenge& c) { c.scheme = "http"; }), "Staff", false},
      {"another authentication scheme", with([](Challenge& c) { c.kind = ChallengeKind::Digest; }), "Staff",
       false},
      {"the proxy asks", with([](Challenge& c) { c.for_proxy = true; }), "Staff", false},
  };
  for (const auto& test : cases)
    EXPECT_EQ(QuestionKey::password(test.challenge, test.realm).joins(same), test.joins) << test.name;

  // The fields cannot run into each other: a realm that reads like the next field is still a realm.
  Challenge short_host = with([](Challenge& c) { c.host = "a"; });
  Challenge long_host = with([](Challenge& c) { c.host = "a1:b"; });
  EXPECT_FALSE(QuestionKey::password(short_host, "b").joins(QuestionKey::password(long_host, "")));
  // A question with no key joins nothing, not even another such question.
  EXPECT_FALSE(QuestionKey().joins(QuestionKey()));
}

TEST(QuestionKey, ACertificateJoinsTheSameServer) {
  CertificateChallenge server{"https", "dashboard.corp-example.test", 443, true};
  QuestionKey key = QuestionKey::certificate(server);
  struct Case {
    const char* name;
    CertificateChallenge challenge;
    bool joins;
  };
  const Case cases[] = {
      {"the same host and port", server, true},
      {"a request that may not ask the PIN, same server",
       {"https", "dashboard.corp-example.test", 443, false},
       true},
      {"another port", {"https", "dashboard.corp-example.test", 8443, true}, false},
      {"another host", {"https", "files.corp-example.test", 443, true}, false},
  };
  for (const auto& test : cases)
    EXPECT_EQ(QuestionKey::certificate(test.challenge).joins(key), test.joins) << test.name;
  // A password of that server is another question.
  EXPECT_FALSE(QuestionKey::password(basic("dashboard.corp-example.test"), "").joins(key));
}

}  // namespace
}  // namespace vantrel
