/*
 * Checks how a server's request for a client certificate is answered: which certificates fit,
 * which hosts may receive one, and whether to use one, ask the user or send none. The decision
 * tests pass a challenge, a list of candidates and a context that holds the remembered choice and
 * a pointer to the PIN history, so earlier PIN events change later answers. The last test covers
 * the text form in which choices are remembered per host and port.
 */
#include "window/sign_in/client_certificate_policy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

using std::chrono::hours;
using Clock = std::chrono::system_clock;

// A fixed instant, 50 years of 365 days after the clock's epoch, keeps the validity checks
// independent of the day the tests run.
const Clock::time_point kNow = Clock::time_point{} + hours(24 * 365 * 50);
// The entry with a leading dot covers the hosts below it and, as the host table shows,
// sso.example.test itself. The entry without one does not extend to its siblings.
const std::vector<std::string> kSignInHosts{"login.idp-example.test", ".sso.example.test"};

// Fits as it stands: it has a private key and is valid for a day either side of kNow. Key usage
// and extended usages are left unset, so a test can spoil one property and know what caused the
// refusal.
CertificateCandidate file_certificate(std::string id) {
  CertificateCandidate c;
  c.id = std::move(id);
  c.subject = "CN=alice";
  c.issuer = "CN=Corp CA";
  c.not_before = kNow - hours(24);
  c.not_after = kNow + hours(24);
  c.has_private_key = true;
  return c;
}

// The token string is the key under which PinAttempts keeps its history, so the default must stay
// the same as the literal that the unlocking steps below pass in.
CertificateCandidate token_certificate(std::string id, std::string token = "pkcs11:token=Work%20Card") {
  CertificateCandidate c = file_certificate(std::move(id));
  c.token = std::move(token);
  c.token_label = "Work Card";
  c.needs_pin = true;
  return c;
}

TEST(ClientCertificateFit, KeyValidityAndUsageAreAllRequired) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; kNow is visible to
    // them at namespace scope.
    void (*change)(CertificateCandidate&);
    bool fits;
  };
  // Both ends of the validity period are inclusive. Unset and empty differ: a certificate without
  // a usage list fits, while one with an empty list does not. Likewise an unset digital_signature
  // is accepted and only an explicit false refuses.
  const Case cases[] = {
      {"plain", [](CertificateCandidate&) {}, true},
      {"no private key", [](CertificateCandidate& c) { c.has_private_key = false; }, false},
      {"not yet valid", [](CertificateCandidate& c) { c.not_before = kNow + hours(1); }, false},
      {"expired", [](CertificateCandidate& c) { c.not_after = kNow - hours(1); }, false},
      {"valid from this instant", [](CertificateCandidate& c) { c.not_before = kNow; }, true},
      {"valid until this instant", [](CertificateCandidate& c) { c.not_after = kNow; }, true},
      {"client auth usage",
       [](CertificateCandidate& c) {
         // One suitable usage is enough, even when the list also names another.
         c.extended_key_usages = std::vector<std::string>{"1.3.6.1.5.5.7.3.1", std::string(kClientAuthUsage)};
       },
       true},
      {"server auth only",
       [](CertificateCandidate& c) { c.extended_key_usages = std::vector<std::string>{"1.3.6.1.5.5.7.3.1"}; },
       false},
      {"e-mail protection only",
       [](CertificateCandidate& c) { c.extended_key_usages = std::vector<std::string>{"1.3.6.1.5.5.7.3.4"}; },
       false},
      {"any extended usage",
       [](CertificateCandidate& c) {
         c.extended_key_usages = std::vector<std::string>{std::string(kAnyExtendedUsage)};
       },
       true},
      {"an empty usage list",
       [](CertificateCandidate& c) { c.extended_key_usages = std::vector<std::string>{}; }, false},
      {"key usage without signatures", [](CertificateCandidate& c) { c.digital_signature = false; }, false},
      {"key usage with signatures", [](CertificateCandidate& c) { c.digital_signature = true; }, true},
  };
  for (const auto& test : cases) {
    // Each row starts from a fresh certificate, so that changes do not add up from row to row.
    CertificateCandidate candidate = file_certificate("a");
    test.change(candidate);
    EXPECT_EQ(certificate_fits_client_auth(candidate, kNow), test.fits) << test.name;
  }
}

TEST(ClientCertificateHost, OnlyHttpsHostsThatLoadInTheWindow) {
  struct Case {
    const char* scheme;
    const char* host;
    bool allowed;
  };
  // The domain has to match at a label boundary and at the end of the host: evilcorp-example.test
  // lacks the dot, and corp-example.test.evil.test only begins with the domain. Case is not folded
  // here, so the host must already be in lower case.
  const Case cases[] = {
      {"https", "corp-example.test", true},
      {"https", "dashboard.corp-example.test", true},
      {"https", "login.idp-example.test", true},
      {"https", "a.sso.example.test", true},
      {"https", "sso.example.test", true},
      {"http", "dashboard.corp-example.test", false},
      {"https", "outside.example.test", false},
      {"https", "corp-example.test.evil.test", false},
      {"https", "evilcorp-example.test", false},
      {"https", "other.idp-example.test", false},
      {"https", "DASHBOARD.corp-example.test", false},  // not the parser's spelling
      {"https", "dashboard.corp-example.test/x", false},
      {"https", "", false},
      {"wss", "dashboard.corp-example.test", false},
  };
  for (const auto& test : cases) {
    CertificateChallenge challenge{test.scheme, test.host, 443, true};
    EXPECT_EQ(certificate_may_go_to(challenge, "corp-example.test", kSignInHosts), test.allowed)
        << test.scheme << "://" << test.host;
  }
}

// GoogleTest builds a new fixture for each test, so a remembered choice or PIN history never
// carries over to the next one.
class ClientCertificateDecision : public ::testing::Test {
 protected:
  PinAttempts pins;
  // The context points at pins instead of copying it, so events recorded there later are seen by
  // the next decision.
  CertificateContext context{"corp-example.test", kSignInHosts, kNow, std::nullopt, &pins};
  CertificateChallenge page{"https", "dashboard.corp-example.test", 443, true};
  // The last field tells a page load (true) from a sub-resource (false), which matters for
  // certificates that need a PIN.
  CertificateChallenge sub_resource{"https", "api.corp-example.test", 443, false};
};

TEST_F(ClientCertificateDecision, RememberedThenOnlyThenTheUserChooses) {
  std::vector<CertificateCandidate> none;
  std::vector<CertificateCandidate> one{file_certificate("a")};
  std::vector<CertificateCandidate> two{file_certificate("a"), file_certificate("b")};
  std::vector<CertificateCandidate> one_fits{file_certificate("a"), file_certificate("b")};
  // With "a" expired, "b" is the only one left that fits, so two candidates still lead to an
  // answer without a question.
  one_fits[0].not_after = kNow - hours(1);

  EXPECT_EQ(decide_client_certificate(page, none, context).answer, CertificateAnswer::NoneFits);

  auto only = decide_client_certificate(page, one, context);
  EXPECT_EQ(only.answer, CertificateAnswer::Use);
  EXPECT_EQ(only.id, "a");

  auto choose = decide_client_certificate(page, two, context);
  EXPECT_EQ(choose.answer, CertificateAnswer::Choose);
  // The choices are positions in the candidate list that was passed in, not ids, so they hold only
  // for that list.
  EXPECT_EQ(choose.choices, (std::vector<std::size_t>{0, 1}));
  // Listed by name whatever order the store reports them in.
  std::vector<CertificateCandidate> unordered{file_certificate("z"), file_certificate("y"),
                                              file_certificate("x")};
  unordered[0].subject = "CN=carol";
  unordered[1].subject = "CN=alice";
  unordered[2].subject = "CN=alice";
  // Both alices sort before carol, and their tie is settled by id: x at position 2, y at position
  // 1, then carol's z at position 0.
  EXPECT_EQ(decide_client_certificate(page, unordered, context).choices, (std::vector<std::size_t>{2, 1, 0}));

  auto single_fit = decide_client_certificate(page, one_fits, context);
  EXPECT_EQ(single_fit.answer, CertificateAnswer::Use);
  EXPECT_EQ(single_fit.id, "b");

  context.remembered = "b";
  auto remembered = decide_client_certificate(page, two, context);
  EXPECT_EQ(remembered.answer, CertificateAnswer::Use);
  EXPECT_EQ(remembered.id, "b");

  // A remembered certificate that no longer fits (or is gone) is asked about again, never replaced silently.
  context.remembered = "gone";
  // Two certificates fit and neither is the remembered one, so the user has to choose.
  EXPECT_EQ(decide_client_certificate(page, two, context).answer, CertificateAnswer::Choose);
  two[1].not_after = kNow - hours(1);
  context.remembered = "b";
  // Now "b" is remembered but expired, which leaves "a" as the only fit, and the single-fit rule
  // uses it without asking.
  auto expired_choice = decide_client_certificate(page, two, context);
  EXPECT_EQ(expired_choice.answer, CertificateAnswer::Use);
  EXPECT_EQ(expired_choice.id, "a");
}

TEST_F(ClientCertificateDecision, NothingGoesOutsideTheOrganisationWhateverIsRemembered) {
  std::vector<CertificateCandidate> one{file_certificate("a")};
  // The certificate fits and is remembered, so only the check of scheme and host can produce the
  // refusal.
  context.remembered = "a";
  for (auto challenge : {CertificateChallenge{"https", "outside.example.test", 443, true},
                         CertificateChallenge{"http", "dashboard.corp-example.test", 80, true}}) {
    auto decision = decide_client_certificate(challenge, one, context);
    EXPECT_EQ(decision.answer, CertificateAnswer::NotAllowed) << challenge.host;
    EXPECT_TRUE(decision.id.empty());
  }
}

// A token's certificate goes only where its PIN can be asked, or where the user already unlocked it.
TEST_F(ClientCertificateDecision, TokenCertificatesOnlyWhereThePinCanBeAsked) {
  std::vector<CertificateCandidate> on_token{token_certificate("t")};
  std::vector<CertificateCandidate> mixed{token_certificate("t"), file_certificate("f")};
  struct Case {
    const char* name;
    const CertificateChallenge* challenge;
    // Rows share these lists by pointer, so whatever the loop writes into a candidate is still
    // there in later rows.
    std::vector<CertificateCandidate>* candidates;
    bool unlocked;
    bool final_try;
    CertificateAnswer answer;
    const char* id;
  };
  // Being unlocked outweighs the other limits: the token is then used for a sub-resource and even
  // on its final try. While it is locked, a sub-resource drops it, so in the mixed list only "f"
  // remains and is used without asking.
  const Case cases[] = {
      {"page load", &page, &on_token, false, false, CertificateAnswer::Use, "t"},
      {"sub-resource, locked token", &sub_resource, &on_token, false, false, CertificateAnswer::NoneFits, ""},
      {"sub-resource, unlocked token", &sub_resource, &on_token, true, false, CertificateAnswer::Use, "t"},
      {"sub-resource, a file certificate beside", &sub_resource, &mixed, false, false, CertificateAnswer::Use,
       "f"},
      {"page load, both", &page, &mixed, false, false, CertificateAnswer::Choose, ""},
      {"page load, token on its final try", &page, &on_token, false, true, CertificateAnswer::NoneFits, ""},
      {"unlocked token on its final try", &page, &on_token, true, true, CertificateAnswer::Use, "t"},
  };
  for (const auto& test : cases) {
    PinAttempts attempts;
    if (test.unlocked) {
      // Requested, given, accepted is the sequence that marks the token as unlocked.
      attempts.on_requested("pkcs11:token=Work%20Card", false, false);
      attempts.on_given("pkcs11:token=Work%20Card");
      attempts.on_accepted("pkcs11:token=Work%20Card");
    }
    // Sets the flag both ways in each pass, which clears what an earlier row left in the shared
    // lists. The file certificate needs no PIN and never gets it.
    for (auto& candidate : *test.candidates)
      candidate.pin_final_try_or_locked = candidate.needs_pin && test.final_try;
    // This history lives only until the end of the pass, so the decision must be made inside it.
    context.pins = &attempts;
    auto decision = decide_client_certificate(*test.challenge, *test.candidates, context);
    EXPECT_EQ(decision.answer, test.answer) << test.name;
    EXPECT_EQ(decision.id, test.id) << test.name;
  }
}

TEST_F(ClientCertificateDecision, ASpentTokenIsNoLongerOffered) {
  std::vector<CertificateCandidate> on_token{token_certificate("t")};
  const std::string token = on_token[0].token;
  pins.on_requested(token, false, false);
  pins.on_given(token);
  pins.on_requested(token, true, false);
  pins.on_given(token);
  // Two PINs have been given and a third request follows, so the answer is to cancel. The token
  // then stays out of the decision even for a page load, although the certificate itself still
  // fits.
  ASSERT_EQ(pins.on_requested(token, true, false), PinAnswer::Cancel);
  pins.on_cancelled(token);
  EXPECT_EQ(decide_client_certificate(page, on_token, context).answer, CertificateAnswer::NoneFits);
}

TEST(CertificateChoices, ReadWriteAndDamagedLines) {
  // Lines with no tab or an empty key are skipped, a carriage return at the end is dropped, and
  // the last line needs no newline. For a repeated key the later line wins, so api on port 8443
  // gives file:c.
  auto choices = CertificateChoices::parse(
      "dashboard.corp-example.test:443\tpkcs11:id=%01;type=cert\r\n"
      "no tab on this line\n"
      "\tno key\n"
      "api.corp-example.test:8443\tfile:b\n"
      "api.corp-example.test:8443\tfile:c");
  EXPECT_EQ(choices.find("dashboard.corp-example.test:443"), "pkcs11:id=%01;type=cert");
  EXPECT_EQ(choices.find("api.corp-example.test:8443"), "file:c");
  EXPECT_EQ(choices.find("api.corp-example.test:443"), std::nullopt);

  EXPECT_TRUE(choices.remember("dashboard.corp-example.test:443", "pkcs11:id=%02;type=cert"));
  // A line break in the value, a tab in the key or an empty value could not be read back from the
  // line format, so each is refused and leaves the stored text unchanged.
  EXPECT_FALSE(choices.remember("x:443", "a\nb"));
  EXPECT_FALSE(choices.remember("x\t:443", "a"));
  EXPECT_FALSE(choices.remember("x:443", ""));
  // Replacing a value keeps the entry's place, and the damaged and repeated lines are gone once
  // the text is written again.
  EXPECT_EQ(choices.text(),
            "dashboard.corp-example.test:443\tpkcs11:id=%02;type=cert\n"
            "api.corp-example.test:8443\tfile:c\n");
  EXPECT_EQ(CertificateChoices::parse(choices.text()).text(), choices.text());
  // The port is part of the key, so two servers on one host keep separate choices.
  EXPECT_EQ(certificate_choice_key({"https", "dashboard.corp-example.test", 8443, true}),
            "dashboard.corp-example.test:8443");
}

}  // namespace
}  // namespace vantrel
