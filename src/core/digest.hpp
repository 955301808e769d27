// SHA-1 and SHA-256 digests through OpenSSL's EVP interface, fed piece by
// piece while data streams past, and written as lower-case hexadecimal.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"

struct evp_md_ctx_st;

namespace vesko {

class Digest {
 public:
  enum class Kind { sha1, sha256 };

  explicit Digest(Kind kind);
  ~Digest();
  Digest(Digest&&) noexcept;
  Digest& operator=(Digest&&) noexcept;

  void update(std::string_view bytes);
  // The digest of everything fed so far as lower-case hexadecimal. Ends the digest.
  std::string hex();

 private:
  std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> ctx_;
};

// The digest of a whole file, read in pieces; the system's text when it
// cannot be read.
Result<std::string> file_digest_hex(const std::filesystem::path& path, Digest::Kind kind);

}  // namespace vesko
