// EngineQuestion: one question the engine asked the window and waits on (a password for a server or a
// proxy, a client certificate, a token's PIN, a permission), held until it is answered. The engine must
// hear exactly one answer: WebKit on macOS raises an exception when a completion handler is released
// without being called, and a request that is never answered leaves its load hanging. So the holder
// answers once, ignores every later answer, and when it goes without an answer (its window closed, a
// path forgot it, a call failed) it answers the safe one: no password, no certificate, no PIN, no
// permission. That safe answer is the answer type's empty value, `Answer{}`.
//
// The backend wraps the engine's request or completion handler in the reply; the reply must not throw.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace vantrel {

template <class Answer>
class EngineQuestion {
 public:
  using Reply = std::function<void(Answer)>;

  // Holds nothing: answers nothing.
  EngineQuestion() = default;
  explicit EngineQuestion(Reply reply) : reply_(std::move(reply)) {}

  // The engine still waits on it after a move only through the new holder; the old one holds nothing.
  EngineQuestion(EngineQuestion&& other) noexcept : reply_(std::exchange(other.reply_, nullptr)) {}
  EngineQuestion& operator=(EngineQuestion&& other) noexcept {
    if (this != &other) {
      decline();
      reply_ = std::exchange(other.reply_, nullptr);
    }
    return *this;
  }
  EngineQuestion(const EngineQuestion&) = delete;
  EngineQuestion& operator=(const EngineQuestion&) = delete;

  ~EngineQuestion() { decline(); }

  // The engine still waits for this question's answer.
  bool pending() const { return static_cast<bool>(reply_); }

  // Gives the engine `answer`. False when it was answered before: nothing happens then.
  bool answer(Answer answer) {
    if (!reply_)
      return false;
    // Cleared first: a reply that leads the engine to ask again meets an answered question.
    Reply reply = std::exchange(reply_, nullptr);
    reply(std::move(answer));
    return true;
  }

  // Gives the engine the safe answer.
  bool decline() { return answer(Answer{}); }

  // The engine took its question back (the load it belonged to was stopped): nobody may answer it now.
  void withdraw() { reply_ = nullptr; }

 private:
  Reply reply_;
};

// A password for a server or a proxy, as the user typed it.
struct Credentials {
  std::string user;
  std::string password;
  bool remember = false;
  bool operator==(const Credentials&) const = default;
};

// A certificate the user (or the remembered choice) chose: CertificateCandidate::id.
struct ChosenCertificate {
  std::string id;
  bool operator==(const ChosenCertificate&) const = default;
};

// A token's PIN as the user typed it.
struct TokenPin {
  std::string text;
  bool operator==(const TokenPin&) const = default;
};

// Deny comes first: it is the empty value.
enum class Permission { Deny, Grant };

// Nothing is the safe answer of each: no credential (the server's own refusal page), no certificate, no
// PIN (the request is cancelled), no permission.
using PasswordQuestion = EngineQuestion<std::optional<Credentials>>;
using CertificateQuestion = EngineQuestion<std::optional<ChosenCertificate>>;
using PinQuestion = EngineQuestion<std::optional<TokenPin>>;
using PermissionQuestion = EngineQuestion<Permission>;

}  // namespace vantrel
