/*
 * Seals and opens session tokens with AES-256-GCM. derived_key runs HKDF-SHA256 over the secret
 * that read_or_create_secret gives for the key file. The machine id is the salt, and the
 * protection label plus the user id is the info, so the key differs per user and per machine.
 * protect draws a fresh nonce, authenticates the marker as additional data, and returns the marker
 * followed by base64 of nonce, ciphertext and tag. unprotect takes that layout apart in the same
 * order. The key is not cached, so each call derives it again.
 */
#include "shell/token_protection.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "shell/private_files.hpp"

namespace vesko::shell {

namespace {

// A 32-byte AES-256 key, a 12-byte GCM nonce and a 16-byte GCM tag.
constexpr size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;
constexpr const char* kKeyFile = "token-protection.key";
constexpr std::string_view kInfo = "vesko-launcher token protection v1";

std::string base64(const std::string& bytes) {
  // EVP_EncodeBlock writes 4 characters per 3-byte group, padding the last group, and ends with a
  // NUL. For 40 bytes this is 4*14+1 = 57 characters, resized below to the 56 it reports.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

Result<std::string> unbase64(std::string_view text) {
  // EVP_DecodeBlock works on whole 4-character groups only, so any other length is rejected up
  // front.
  if (text.empty() || text.size() % 4 != 0) return fail("protected text is damaged");
  std::string out(3 * text.size() / 4 + 1, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return fail("protected text is damaged");
  size_t size = static_cast<size_t>(n);
  // EVP_DecodeBlock counts padding as zero bytes, so each trailing '=' takes one byte off. For 56
  // characters ending in "==", it returns 42, and the result becomes 40.
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;
  out.resize(size);
  return out;
}

using Cipher = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

Result<std::string> TokenProtector::derived_key() const {
  auto file_key = read_or_create_secret(folder_ / kKeyFile, kKeySize);
  if (!file_key) return std::move(file_key).take_error();
  std::string key(kKeySize, '\0');
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  // Putting the uid into the HKDF info makes another user on the same machine derive a different
  // key from the same file.
  const std::string info = std::string(kInfo) + ":uid=" + std::to_string(getuid());
  size_t size = key.size();
  const bool ok =
      ctx != nullptr && EVP_PKEY_derive_init(ctx) > 0 &&
      EVP_PKEY_CTX_set_hkdf_md(ctx, EVP_sha256()) > 0 &&
      EVP_PKEY_CTX_set1_hkdf_salt(ctx, reinterpret_cast<const unsigned char*>(machine_id_.data()),
                                  static_cast<int>(machine_id_.size())) > 0 &&
      EVP_PKEY_CTX_set1_hkdf_key(ctx, reinterpret_cast<const unsigned char*>(file_key->data()),
                                 static_cast<int>(file_key->size())) > 0 &&
      EVP_PKEY_CTX_add1_hkdf_info(ctx, reinterpret_cast<const unsigned char*>(info.data()),
                                  static_cast<int>(info.size())) > 0 &&
      EVP_PKEY_derive(ctx, reinterpret_cast<unsigned char*>(key.data()), &size) > 0;
  // Freed on every path, including when EVP_PKEY_CTX_new_id returned null.
  EVP_PKEY_CTX_free(ctx);
  // The derive must fill exactly kKeySize bytes.
  if (!ok || size != kKeySize) return fail("could not derive the token protection key");
  return key;
}

Result<std::string> TokenProtector::protect(std::string_view plain) const {
  auto key = derived_key();
  if (!key) return std::move(key).take_error();
  std::string nonce(kNonceSize, '\0');
  // A fresh random nonce per call, so no nonce is reused under the same key.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize) != 1) {
    return fail("could not draw random bytes");
  }
  Cipher ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // GCM adds no padding: the ciphertext is exactly as long as the plain text, and Final writes no
  // further bytes.
  std::string sealed(plain.size(), '\0');
  std::string tag(kTagSize, '\0');
  int n = 0, m = 0;
  // The first update has a null output, which makes the marker additional authenticated data: it
  // is not encrypted, but the tag covers it. Changing the marker therefore breaks decryption.
  const bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr,
                         reinterpret_cast<const unsigned char*>(key->data()),
                         reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &n,
                        reinterpret_cast<const unsigned char*>(kProtectedMarker.data()),
                        static_cast<int>(kProtectedMarker.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(sealed.data()), &n,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(sealed.data()) + n, &m) ==
          1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
  if (!ok) return fail("could not protect the text");
  // Layout after the marker: 12 nonce bytes, then the ciphertext, then 16 tag bytes, all base64
  // together.
  return std::string(kProtectedMarker) + base64(nonce + sealed + tag);
}

Result<std::string> TokenProtector::unprotect(std::string_view marked) const {
  if (!is_protected(marked)) return fail("the text is not protected");
  auto raw = unbase64(marked.substr(kProtectedMarker.size()));
  if (!raw) return std::move(raw).take_error();
  // At least 28 bytes must remain. An empty ciphertext is allowed, so an empty token round-trips.
  if (raw->size() < kNonceSize + kTagSize) return fail("protected text is damaged");
  auto key = derived_key();
  if (!key) return std::move(key).take_error();
  const std::string nonce = raw->substr(0, kNonceSize);
  const std::string sealed = raw->substr(kNonceSize, raw->size() - kNonceSize - kTagSize);
  // Not const, because EVP_CIPHER_CTX_ctrl takes the tag through a non-const pointer.
  std::string tag = raw->substr(raw->size() - kTagSize);
  Cipher ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string plain(sealed.size(), '\0');
  int n = 0, m = 0;
  // The expected tag is set before DecryptFinal_ex, which verifies it against the marker and
  // ciphertext. A changed byte, another key file, machine id or uid all make Final fail.
  const bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr,
                         reinterpret_cast<const unsigned char*>(key->data()),
                         reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &n,
                        reinterpret_cast<const unsigned char*>(kProtectedMarker.data()),
                        static_cast<int>(kProtectedMarker.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &n,
                        reinterpret_cast<const unsigned char*>(sealed.data()),
                        static_cast<int>(sealed.size())) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + n, &m) == 1;
  // Every decryption failure gives the same message; which step failed is not reported.
  if (!ok) return fail("the protected text cannot be unprotected for this user on this computer");
  return plain;
}

Result<std::string> read_machine_id() {
  // Tries the two paths in order. `in >> id` takes the first whitespace-delimited word, so a
  // trailing newline is dropped.
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(path);
    std::string id;
    if (in >> id && !id.empty()) return id;
  }
  return fail("could not read this computer's machine id");
}

}  // namespace vesko::shell
