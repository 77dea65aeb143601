// Internal to the GTK backend: client certificates and tokens' PINs. The handler (client_certificate.cpp)
// answers the engine's certificate and PIN requests from the core's decisions; the store
// (client_certificate_store.cpp) reads the system's certificates; the dialogs
// (client_certificate_dialogs.cpp) ask the user.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window/sign_in/client_certificate_policy.hpp"

namespace vantrel::platform::gtk {

struct TokenCertificate {
  CertificateCandidate facts;  // facts.id is the certificate's PKCS#11 URI
  std::string key_uri;
};

// Every certificate of the PKCS#11 modules that p11-kit registers, the system's trust store aside.
std::vector<TokenCertificate> read_token_certificates();

// A modal dialog transient for `parent` that names `host` and lists `choices`; `done` gets the index of the
// chosen one, or nothing when the user cancelled (Escape, Cancel, closing it). `done` is called at most
// once; the returned window is destroyed after it, or by the caller when the request ends first.
GtkWindow* show_certificate_chooser(GtkWindow* parent, const std::string& host,
                                    const std::vector<const CertificateCandidate*>& choices,
                                    std::function<void(std::optional<std::size_t>)> done);

// A modal dialog transient for `parent` asking the PIN of `token` for `host`; `retry`: the last one was
// wrong. `done` gets the PIN (Enter, Unlock) or nothing (Escape, Cancel, closing it), at most once. The PIN
// is kept nowhere else.
GtkWindow* show_pin_dialog(GtkWindow* parent, const std::string& host, const std::string& token, bool retry,
                           std::function<void(std::optional<std::string>)> done);

}  // namespace vantrel::platform::gtk
