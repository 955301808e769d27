// A self-signed certificate for 127.0.0.1, made at test time with OpenSSL.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace vesko::fakes {

struct X509Deleter {
  void operator()(X509* x) const { X509_free(x); }
};
struct PkeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

struct SelfSignedCert {
  std::unique_ptr<X509, X509Deleter> cert;
  std::unique_ptr<EVP_PKEY, PkeyDeleter> key;
};

// A P-256 key and a one-day certificate for CN and IP 127.0.0.1.
SelfSignedCert make_self_signed_cert();

}  // namespace vesko::fakes
