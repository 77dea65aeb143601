// The client certificates of this computer on Linux: those of the PKCS#11 modules registered with p11-kit,
// which is where smart cards (through their drivers) and software tokens appear. GnuTLS reads them: its
// PKCS#11 layer loads exactly the modules that p11-kit registers, the same ones the engine's network process
// signs with, and it names each object by the PKCS#11 URI that GTlsCertificate takes. It also reads the
// certificate itself (validity, usages, names) and the token's flags (PIN required, final try, locked).
#include <gnutls/gnutls.h>
#include <gnutls/pkcs11.h>
#include <gnutls/x509.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/sign_in/client_certificate.hpp"

namespace vantrel::platform::gtk {
namespace {

struct GnutlsFree {
  void operator()(void* data) const { gnutls_free(data); }
};
using GnutlsText = std::unique_ptr<char, GnutlsFree>;

struct CertificateFree {
  void operator()(gnutls_x509_crt_t crt) const { gnutls_x509_crt_deinit(crt); }
};
using Certificate = std::unique_ptr<std::remove_pointer_t<gnutls_x509_crt_t>, CertificateFree>;

// Owns a list of PKCS#11 objects and the list itself.
class ObjectList {
 public:
  ~ObjectList() {
    for (unsigned i = 0; i < count_; ++i)
      gnutls_pkcs11_obj_deinit(objects_[i]);
    gnutls_free(objects_);
  }
  bool import(const std::string& url, unsigned flags) {
    return gnutls_pkcs11_obj_list_import_url4(&objects_, &count_, url.c_str(), flags) >= 0;
  }
  unsigned size() const { return count_; }
  gnutls_pkcs11_obj_t operator[](unsigned i) const { return objects_[i]; }

 private:
  gnutls_pkcs11_obj_t* objects_ = nullptr;
  unsigned count_ = 0;
};

std::string datum_text(const gnutls_datum_t& datum) {
  std::string text(reinterpret_cast<const char*>(datum.data), datum.size);
  gnutls_free(datum.data);
  return text;
}

std::string common_name_or(gnutls_x509_crt_t crt, bool issuer, const std::string& fallback) {
  char name[256];
  size_t size = sizeof name;
  int result = issuer
                   ? gnutls_x509_crt_get_issuer_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, 0, name, &size)
                   : gnutls_x509_crt_get_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, 0, name, &size);
  return result >= 0 ? std::string(name, size) : fallback;
}

std::optional<std::vector<std::string>> extended_usages(gnutls_x509_crt_t crt) {
  std::vector<std::string> usages;
  for (unsigned i = 0;; ++i) {
    char oid[128];
    size_t size = sizeof oid;
    int result = gnutls_x509_crt_get_key_purpose_oid(crt, i, oid, &size, nullptr);
    if (result == GNUTLS_E_REQUESTED_DATA_NOT_AVAILABLE)
      break;
    if (result < 0)
      return std::vector<std::string>{};  // unreadable: allows nothing
    usages.emplace_back(oid);
  }
  if (usages.empty())
    return std::nullopt;
  return usages;
}

std::optional<bool> signature_usage(gnutls_x509_crt_t crt) {
  unsigned usage = 0;
  int result = gnutls_x509_crt_get_key_usage(crt, &usage, nullptr);
  if (result == GNUTLS_E_REQUESTED_DATA_NOT_AVAILABLE)
    return std::nullopt;
  return result >= 0 && (usage & GNUTLS_KEY_DIGITAL_SIGNATURE) != 0;
}

std::chrono::system_clock::time_point time_of(time_t seconds) {
  return std::chrono::system_clock::from_time_t(seconds);
}

// The key is found by the certificate's CKA_ID on the same token, whatever its label: the URI of the
// certificate, without its label and with the private-key type.
std::string key_uri_for(const std::string& certificate_uri) {
  auto colon = certificate_uri.find(':');
  if (colon == std::string::npos)
    return {};
  std::string out = certificate_uri.substr(0, colon + 1);
  std::string rest = certificate_uri.substr(colon + 1);
  auto query = rest.find('?');
  std::string path = rest.substr(0, query);
  bool first = true;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find(';', start);
    std::string attribute = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!attribute.empty() && attribute.rfind("object=", 0) != 0 && attribute.rfind("type=", 0) != 0) {
      out += (first ? "" : ";") + attribute;
      first = false;
    }
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return out + (first ? "" : ";") + "type=private";
}

struct TokenFacts {
  std::string url;
  std::string label;
  unsigned flags = 0;
};

void read_token(const TokenFacts& token, std::vector<TokenCertificate>& out) {
  bool needs_pin = (token.flags & GNUTLS_PKCS11_TOKEN_LOGIN_REQUIRED) != 0;
  // Without the PIN a token shows none of its private keys; GnuTLS can pair certificates with keys only
  // on a token that shows them.
  unsigned flags = static_cast<unsigned>(GNUTLS_PKCS11_OBJ_FLAG_CRT);
  if (!needs_pin)
    flags |= static_cast<unsigned>(GNUTLS_PKCS11_OBJ_FLAG_WITH_PRIVKEY);
  ObjectList objects;
  if (!objects.import(token.url, flags))
    return;
  for (unsigned i = 0; i < objects.size(); ++i) {
    char* raw_url = nullptr;
    if (gnutls_pkcs11_obj_export_url(objects[i], GNUTLS_PKCS11_URL_GENERIC, &raw_url) < 0)
      continue;
    GnutlsText url(raw_url);
    gnutls_x509_crt_t raw_crt = nullptr;
    if (gnutls_x509_crt_init(&raw_crt) < 0)
      continue;
    Certificate crt(raw_crt);
    if (gnutls_x509_crt_import_pkcs11(crt.get(), objects[i]) < 0)
      continue;
    TokenCertificate item;
    CertificateCandidate& facts = item.facts;
    facts.id = url.get();
    gnutls_datum_t dn{};
    std::string subject = gnutls_x509_crt_get_dn3(crt.get(), &dn, 0) >= 0 ? datum_text(dn) : std::string();
    std::string issuer =
        gnutls_x509_crt_get_issuer_dn3(crt.get(), &dn, 0) >= 0 ? datum_text(dn) : std::string();
    facts.subject = common_name_or(crt.get(), false, subject);
    facts.issuer = common_name_or(crt.get(), true, issuer);
    facts.not_before = time_of(gnutls_x509_crt_get_activation_time(crt.get()));
    facts.not_after = time_of(gnutls_x509_crt_get_expiration_time(crt.get()));
    facts.has_private_key = true;  // paired above, or on a token that hides its keys until its PIN
    facts.extended_key_usages = extended_usages(crt.get());
    facts.digital_signature = signature_usage(crt.get());
    facts.token = token.url;
    facts.token_label = token.label;
    facts.needs_pin = needs_pin;
    facts.pin_final_try_or_locked =
        (token.flags & (GNUTLS_PKCS11_TOKEN_USER_PIN_FINAL_TRY | GNUTLS_PKCS11_TOKEN_USER_PIN_LOCKED)) != 0;
    item.key_uri = key_uri_for(facts.id);
    out.push_back(std::move(item));
  }
}

}  // namespace

std::vector<TokenCertificate> read_token_certificates() {
  std::vector<TokenCertificate> out;
  for (unsigned seq = 0;; ++seq) {
    char* raw_url = nullptr;
    if (gnutls_pkcs11_token_get_url(seq, GNUTLS_PKCS11_URL_GENERIC, &raw_url) < 0)
      break;
    GnutlsText url(raw_url);
    TokenFacts token{url.get(), {}, 0};
    if (gnutls_pkcs11_token_get_flags(url.get(), &token.flags) < 0)
      continue;
    // The system's trust store is a token of CA certificates, never an identity.
    if (token.flags & GNUTLS_PKCS11_TOKEN_TRUSTED)
      continue;
    char label[256];
    size_t size = sizeof label;
    if (gnutls_pkcs11_token_get_info(url.get(), GNUTLS_PKCS11_TOKEN_LABEL, label, &size) >= 0)
      token.label.assign(label, strnlen(label, sizeof label));
    read_token(token, out);
  }
  return out;
}

}  // namespace vantrel::platform::gtk
