// SHA-1 and SHA-256 digests through OpenSSL's EVP interface, fed piece by
// piece while data streams past, and written as lower-case hexadecimal.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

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

// A Digest computed on a thread of its own, so that hashing a large download
// overlaps with receiving and writing it. update() copies the bytes into
// 1 MiB blocks and hands each full block over; it waits only when all four
// blocks are still being hashed. Used from one thread.
class BackgroundDigest {
 public:
  explicit BackgroundDigest(Digest::Kind kind);
  ~BackgroundDigest();
  BackgroundDigest(const BackgroundDigest&) = delete;
  BackgroundDigest& operator=(const BackgroundDigest&) = delete;

  void update(std::string_view bytes);
  // Waits for the hashing to catch up; ends the digest.
  std::string hex();

 private:
  struct Shared;
  void hand_over();

  std::unique_ptr<Shared> shared_;
  std::string block_;
  std::thread worker_;
};

// The digest of `bytes` held in memory.
std::string digest_hex(std::string_view bytes, Digest::Kind kind);

// The digest of a whole file, read in pieces; the system's text when it
// cannot be read.
Result<std::string> file_digest_hex(const std::filesystem::path& path, Digest::Kind kind);

}  // namespace vesko
