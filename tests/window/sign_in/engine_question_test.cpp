#include "window/sign_in/engine_question.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

// What the engine heard, in order: one entry per answer it was given.
template <class Answer>
struct Engine {
  std::vector<Answer> heard;
  EngineQuestion<Answer> ask() {
    return EngineQuestion<Answer>([this](Answer answer) { heard.push_back(std::move(answer)); });
  }
};

// Every path a question can take, for each kind of question: the engine hears one answer, the given one
// or the safe one, or none at all when it took the question back itself.
template <class Answer>
void check_paths(const char* kind, const Answer& given, const Answer& safe) {
  struct Case {
    const char* path;
    std::function<void(Engine<Answer>&)> run;
    std::vector<Answer> heard;
  };
  const std::vector<Case> cases = {
      {"answered", [&](Engine<Answer>& e) { EXPECT_TRUE(e.ask().answer(given)); }, {given}},
      {"answered twice: the second is ignored",
       [&](Engine<Answer>& e) {
         auto question = e.ask();
         EXPECT_TRUE(question.answer(given));
         EXPECT_FALSE(question.answer(safe));
         EXPECT_FALSE(question.decline());
         EXPECT_FALSE(question.pending());
       },
       {given}},
      {"destroyed unanswered: the safe answer", [](Engine<Answer>& e) { e.ask(); }, {safe}},
      {"declined", [](Engine<Answer>& e) { EXPECT_TRUE(e.ask().decline()); }, {safe}},
      {"moved: only the new holder answers",
       [&](Engine<Answer>& e) {
         auto first = e.ask();
         auto second = std::move(first);
         EXPECT_FALSE(first.pending());
         EXPECT_FALSE(first.answer(safe));
         EXPECT_TRUE(second.pending());
         second.answer(given);
       },
       {given}},
      {"moved from, then destroyed: only the new holder's safe answer",
       [](Engine<Answer>& e) {
         auto first = e.ask();
         { auto second = std::move(first); }
         EXPECT_FALSE(first.pending());
       },
       {safe}},
      {"assigned over a pending one: that one gets the safe answer first",
       [&](Engine<Answer>& e) {
         auto kept = e.ask();
         auto other = e.ask();
         kept = std::move(other);
         EXPECT_EQ(e.heard.size(), 1u);
         kept.answer(given);
       },
       {safe, given}},
      {"withdrawn by the engine: nobody answers",
       [&](Engine<Answer>& e) {
         auto question = e.ask();
         question.withdraw();
         EXPECT_FALSE(question.answer(given));
       },
       {}},
      {"an empty holder answers nothing", [](Engine<Answer>&) { EngineQuestion<Answer>().decline(); }, {}},
  };
  for (const auto& test : cases) {
    Engine<Answer> engine;
    test.run(engine);
    EXPECT_EQ(engine.heard, test.heard) << kind << ": " << test.path;
  }
}

TEST(EngineQuestion, EveryPathAnswersExactlyOnce) {
  check_paths<std::optional<Credentials>>("password", Credentials{"alice", "s3cret", true}, std::nullopt);
  check_paths<std::optional<ChosenCertificate>>("certificate", ChosenCertificate{"pkcs11:id=%01"},
                                                std::nullopt);
  check_paths<std::optional<TokenPin>>("PIN", TokenPin{"4711"}, std::nullopt);
  check_paths<Permission>("permission", Permission::Grant, Permission::Deny);
}

// The engine may ask again while it hears an answer (a wrong password): the question it answered must
// already read as answered then, or a second answer could reach it.
TEST(EngineQuestion, IsAnsweredBeforeTheEngineHearsTheAnswer) {
  PasswordQuestion question;
  bool pending_inside = true;
  question = PasswordQuestion([&](std::optional<Credentials>) { pending_inside = question.pending(); });
  question.answer(Credentials{"alice", "wrong", false});
  EXPECT_FALSE(pending_inside);
}

}  // namespace
}  // namespace vantrel
