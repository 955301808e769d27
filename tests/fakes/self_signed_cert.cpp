#include "fakes/self_signed_cert.hpp"

#include <openssl/x509v3.h>

#include <stdexcept>

namespace vesko::fakes {

SelfSignedCert make_self_signed_cert() {
  SelfSignedCert out;
  out.key.reset(EVP_EC_gen("P-256"));
  if (!out.key) throw std::runtime_error("could not make a test key");
  out.cert.reset(X509_new());
  X509* cert = out.cert.get();
  // The version field is zero-based, so 2 means X.509 v3, which extensions such as subjectAltName
  // need.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from one minute back to 24 * 60 * 60 = 86400 seconds ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 60 * 60);
  X509_set_pubkey(cert, out.key.get());
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
  if (san == nullptr) throw std::runtime_error("could not make a test certificate");
  X509_add_ext(cert, san, -1);
  X509_EXTENSION_free(san);
  if (X509_sign(cert, out.key.get(), EVP_sha256()) == 0) {
    throw std::runtime_error("could not sign a test certificate");
  }
  return out;
}

}  // namespace vesko::fakes
