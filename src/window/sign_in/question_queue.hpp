// QuestionQueue: the questions the engine asks one window (the main window, or its sign-in pop-up), shown
// one sheet at a time. A question waits its turn behind the ones asked before it; a question the same as
// one already asked (the same protection space, the same server) is not asked again but takes that
// sheet's answer. Closing the window closes its queue: the sheet on screen ends and every question still
// waiting gets its safe answer, so the engine hears exactly one answer to each, whatever path it took.
//
// The backend puts each question on its window's queue with a way to show its sheet; the sheet answers
// through the reply it is given, which does nothing once the sheet's turn is over.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "window/sign_in/client_certificate_policy.hpp"
#include "window/sign_in/credential_policy.hpp"
#include "window/sign_in/engine_question.hpp"

namespace vantrel {

// What makes two questions the same question, so that one answer serves both.
class QuestionKey {
 public:
  // Joins no other question (a token's PIN: each is typed for its own request).
  QuestionKey() = default;
  // A password: its protection space, that is the scheme, host and port that ask, the realm, the
  // authentication scheme (Basic, Digest, NTLM, ...) and whether a proxy asks.
  static QuestionKey password(const Challenge& challenge, std::string_view realm);
  // A client certificate: the server, "host:port", the key its choice is remembered under.
  static QuestionKey certificate(const CertificateChallenge& challenge);

  // Whether a question under this key takes the answer of one under `other`.
  bool joins(const QuestionKey& other) const { return !text_.empty() && text_ == other.text_; }

 private:
  explicit QuestionKey(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

namespace question_queue_detail {

template <class Answer>
const void* type_tag() {
  static const char tag = 0;
  return &tag;
}

// A question of any answer type, as the queue holds it: destroyed, it gives the engine its safe answer.
struct Held {
  virtual ~Held() = default;
  virtual void withdraw() = 0;
};

template <class Answer>
struct HeldQuestion final : Held {
  explicit HeldQuestion(EngineQuestion<Answer> asked) : question(std::move(asked)) {}
  void withdraw() override { question.withdraw(); }
  EngineQuestion<Answer> question;
};

using EndSheet = std::function<void()>;

struct Asked {
  std::uint64_t ticket = 0;
  std::unique_ptr<Held> question;
};

// One sheet: the question it was shown for and those that joined it, first asked first.
struct Sheet {
  std::uint64_t turn = 0;  // given when it shows
  QuestionKey key;
  const void* type = nullptr;
  std::vector<Asked> questions;
  std::function<EndSheet(std::uint64_t turn)> show;
  EndSheet end;
};

class State {
 public:
  std::uint64_t add(QuestionKey key, const void* type, std::unique_ptr<Held> question,
                    std::function<EndSheet(std::uint64_t)> show);
  // The sheet of `turn`, taken off the screen, while it is still there; its questions are the caller's
  // to answer, between begin_answer and end_answer.
  std::optional<Sheet> take(std::uint64_t turn);
  void begin_answer() { ++busy_; }
  void end_answer();
  bool on_screen(std::uint64_t turn) const { return current_ && current_->turn == turn; }
  void withdraw(std::uint64_t ticket);
  void close();

  bool closed() const { return closed_; }
  std::size_t questions_on_screen() const { return current_ ? current_->questions.size() : 0; }
  std::size_t sheets_waiting() const { return waiting_.size(); }

 private:
  void advance();

  std::deque<Sheet> waiting_;
  std::optional<Sheet> current_;
  std::uint64_t tickets_ = 0;
  std::uint64_t turns_ = 0;
  // Inside a sheet's answer or show: no other sheet may show before it is done.
  int busy_ = 0;
  bool closed_ = false;
};

}  // namespace question_queue_detail

class QuestionQueue {
 public:
  using Ticket = std::uint64_t;
  // Ends the sheet on screen without answering (the queue answers its questions).
  using EndSheet = question_queue_detail::EndSheet;

  // How a sheet answers: once, for the question it shows and every one that joined it.
  template <class Answer>
  class Reply {
   public:
    // Answers the sheet's questions with `answer`; the next sheet's turn begins. False when this sheet's
    // turn is over (answered, withdrawn, its window closed): nothing happens then.
    bool operator()(Answer answer) const;
    // The sheet is still the one on screen.
    bool on_screen() const;

   private:
    friend class QuestionQueue;
    Reply(std::weak_ptr<question_queue_detail::State> state, std::uint64_t turn)
        : state_(std::move(state)), turn_(turn) {}
    std::weak_ptr<question_queue_detail::State> state_;
    std::uint64_t turn_ = 0;
  };

  // Shows the sheet when its turn comes and returns how to end it early. It may answer at once through
  // the reply (when there is no window to show it on).
  template <class Answer>
  using ShowSheet = std::function<EndSheet(Reply<Answer>)>;

  QuestionQueue() : state_(std::make_shared<question_queue_detail::State>()) {}
  ~QuestionQueue() { state_->close(); }
  QuestionQueue(const QuestionQueue&) = delete;
  QuestionQueue& operator=(const QuestionQueue&) = delete;

  // `question` is shown by `show` in its turn, or joins the sheet of a question with the same key. Once
  // the queue is closed it gets its safe answer at once (and the ticket is 0).
  template <class Answer>
  Ticket ask(QuestionKey key, EngineQuestion<Answer> question, std::type_identity_t<ShowSheet<Answer>> show);

  // The engine took the question of `ticket` back: it is answered by nobody. A sheet left with no
  // question ends, and the next sheet's turn begins.
  void withdraw(Ticket ticket) { state_->withdraw(ticket); }

  // The window closes: its sheet ends, and every question still held gets its safe answer; a question
  // asked after this gets it at once.
  void close() { state_->close(); }

  bool closed() const { return state_->closed(); }
  // The questions the sheet on screen answers (0: no sheet), and the sheets still to come.
  std::size_t questions_on_screen() const { return state_->questions_on_screen(); }
  std::size_t sheets_waiting() const { return state_->sheets_waiting(); }

 private:
  std::shared_ptr<question_queue_detail::State> state_;
};

template <class Answer>
bool QuestionQueue::Reply<Answer>::operator()(Answer answer) const {
  auto state = state_.lock();
  if (!state)
    return false;
  std::optional<question_queue_detail::Sheet> sheet = state->take(turn_);
  if (!sheet)
    return false;
  state->begin_answer();
  for (auto& asked : sheet->questions) {
    if (sheet->type == question_queue_detail::type_tag<Answer>())
      static_cast<question_queue_detail::HeldQuestion<Answer>&>(*asked.question).question.answer(answer);
  }
  // Any question of another type (none is ever joined) gets its safe answer here.
  sheet.reset();
  state->end_answer();
  return true;
}

template <class Answer>
bool QuestionQueue::Reply<Answer>::on_screen() const {
  auto state = state_.lock();
  return state && state->on_screen(turn_);
}

template <class Answer>
QuestionQueue::Ticket QuestionQueue::ask(QuestionKey key, EngineQuestion<Answer> question,
                                         std::type_identity_t<ShowSheet<Answer>> show) {
  std::weak_ptr<question_queue_detail::State> weak = state_;
  std::function<EndSheet(std::uint64_t)> shows = [weak, show = std::move(show)](std::uint64_t turn) {
    return show(Reply<Answer>(weak, turn));
  };
  std::unique_ptr<question_queue_detail::Held> held =
      std::make_unique<question_queue_detail::HeldQuestion<Answer>>(std::move(question));
  const void* type = question_queue_detail::type_tag<Answer>();
  return state_->add(std::move(key), type, std::move(held), std::move(shows));
}

}  // namespace vantrel
