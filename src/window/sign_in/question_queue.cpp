#include "window/sign_in/question_queue.hpp"

#include <algorithm>

namespace vantrel {
namespace {

// Each field with its length before it, so that no realm or host can make two keys read alike.
void append_field(std::string& key, std::string_view field) {
  key += std::to_string(field.size());
  key += ':';
  key += field;
}

}  // namespace

QuestionKey QuestionKey::password(const Challenge& challenge, std::string_view realm) {
  std::string key = "password";
  append_field(key, challenge.scheme);
  append_field(key, challenge.host);
  append_field(key, challenge.port ? std::to_string(*challenge.port) : std::string());
  append_field(key, realm);
  append_field(key, std::to_string(static_cast<int>(challenge.kind)));
  append_field(key, challenge.for_proxy ? "proxy" : "server");
  return QuestionKey(std::move(key));
}

QuestionKey QuestionKey::certificate(const CertificateChallenge& challenge) {
  std::string key = "certificate";
  append_field(key, challenge.host);
  append_field(key, std::to_string(challenge.port));
  return QuestionKey(std::move(key));
}

namespace question_queue_detail {

std::uint64_t State::add(QuestionKey key, const void* type, std::unique_ptr<Held> question,
                         std::function<EndSheet(std::uint64_t)> show) {
  if (closed_)
    return 0;  // `question` goes out of scope here: the safe answer
  std::uint64_t ticket = ++tickets_;
  auto same = [&](const Sheet& sheet) { return sheet.type == type && sheet.key.joins(key); };
  if (current_ && same(*current_)) {
    current_->questions.push_back({ticket, std::move(question)});
    return ticket;
  }
  if (auto found = std::find_if(waiting_.begin(), waiting_.end(), same); found != waiting_.end()) {
    found->questions.push_back({ticket, std::move(question)});
    return ticket;
  }
  Sheet sheet;
  sheet.key = std::move(key);
  sheet.type = type;
  sheet.questions.push_back({ticket, std::move(question)});
  sheet.show = std::move(show);
  waiting_.push_back(std::move(sheet));
  advance();
  return ticket;
}

std::optional<Sheet> State::take(std::uint64_t turn) {
  if (!on_screen(turn))
    return std::nullopt;
  return std::exchange(current_, std::nullopt);
}

void State::end_answer() {
  --busy_;
  advance();
}

// Shows the next sheet while none is on screen. A sheet may be answered while it is being shown (there
// was no window for it), and answers may bring new questions: they wait behind the ones already waiting.
void State::advance() {
  if (busy_ > 0 || closed_)
    return;
  ++busy_;
  while (!closed_ && !current_ && !waiting_.empty()) {
    current_ = std::move(waiting_.front());
    waiting_.pop_front();
    std::uint64_t turn = current_->turn = ++turns_;
    auto show = current_->show;
    EndSheet end;
    try {
      end = show(turn);
    } catch (...) {
      // The sheet could not be shown: its questions get their safe answer.
      take(turn);
      continue;
    }
    if (on_screen(turn))
      current_->end = std::move(end);
  }
  --busy_;
}

void State::withdraw(std::uint64_t ticket) {
  auto remove = [ticket](Sheet& sheet) {
    auto found = std::find_if(sheet.questions.begin(), sheet.questions.end(),
                              [ticket](const Asked& asked) { return asked.ticket == ticket; });
    if (found == sheet.questions.end())
      return false;
    found->question->withdraw();
    sheet.questions.erase(found);
    return true;
  };
  if (current_ && remove(*current_)) {
    if (current_->questions.empty()) {
      Sheet gone = std::move(*std::exchange(current_, std::nullopt));
      if (gone.end)
        gone.end();
      advance();
    }
    return;
  }
  for (auto sheet = waiting_.begin(); sheet != waiting_.end(); ++sheet) {
    if (remove(*sheet)) {
      if (sheet->questions.empty())
        waiting_.erase(sheet);
      return;
    }
  }
}

void State::close() {
  if (closed_)
    return;
  closed_ = true;
  std::optional<Sheet> shown = std::exchange(current_, std::nullopt);
  std::deque<Sheet> rest = std::exchange(waiting_, {});
  // The sheet goes first, so that nothing is left on screen that could still answer.
  if (shown && shown->end)
    shown->end();
  shown.reset();
  rest.clear();
}

}  // namespace question_queue_detail
}  // namespace vantrel
