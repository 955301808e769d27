/*
 * Computes SHA-1 or SHA-256 digests through OpenSSL's EVP interface. `Digest` owns one context,
 * which `update` feeds and `hex` finalises. `BackgroundDigest` copies bytes into 1 MiB blocks and
 * queues each full block to a worker thread. The worker hashes the blocks in order and returns
 * them to a spare list for reuse; all of this state lives in `Shared` under one mutex. `hex` must
 * come last and once: it queues the final block, lets the worker drain the queue and joins it
 * before reading the result.
 */
#include "core/digest.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "core/os_error.hpp"

namespace vesko {

// The context is freed by `EVP_MD_CTX_free` when the Digest is destroyed, or when a move replaces
// it.
Digest::Digest(Kind kind) : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  EVP_DigestInit_ex(ctx_.get(), kind == Kind::sha1 ? EVP_sha1() : EVP_sha256(), nullptr);
}

Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::update(std::string_view bytes) {
  EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size());
}

std::string Digest::hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int size = 0;
  // `size` becomes the digest length, 20 bytes for SHA-1 and 32 for SHA-256, so the text has 40 or
  // 64 characters.
  EVP_DigestFinal_ex(ctx_.get(), md.data(), &size);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    // High nibble first: byte 0xa5 gives "a5".
    out.push_back(kHex[md[i] >> 4]);
    out.push_back(kHex[md[i] & 0x0f]);
  }
  return out;
}

namespace {
constexpr std::size_t kBlockSize = 1 << 20;
// At most this many blocks may be queued or being hashed before `hand_over` waits.
constexpr std::size_t kBlocks = 4;
}  // namespace

// Lives on the heap so the worker's raw pointer stays valid; the destructor and `hex` both join
// the worker before this is freed.
struct BackgroundDigest::Shared {
  explicit Shared(Digest::Kind kind) : digest(kind) {}
  Digest digest;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> full;    // waiting to be hashed, in order
  std::vector<std::string> spare;  // hashed, ready for reuse
  // Lets `hand_over` tell how far the worker is behind; the worker decrements it as each block
  // goes back to `spare`.
  std::size_t in_flight = 0;       // handed over and not yet returned
  bool finishing = false;
};

BackgroundDigest::BackgroundDigest(Digest::Kind kind) : shared_(std::make_unique<Shared>(kind)) {
  block_.reserve(kBlockSize);
  worker_ = std::thread([s = shared_.get()] {
    std::unique_lock lock(s->mutex);
    while (true) {
      s->changed.wait(lock, [&] { return !s->full.empty() || s->finishing; });
      // Reached only with `finishing` set, so every block queued before finishing is still hashed.
      if (s->full.empty()) return;
      std::string block = std::move(s->full.front());
      s->full.pop_front();
      // The lock is dropped while hashing so the caller can fill and queue the next block at the
      // same time.
      lock.unlock();
      s->digest.update(block);
      // `clear` keeps the capacity, so a reused block needs no new allocation.
      block.clear();
      lock.lock();
      s->spare.push_back(std::move(block));
      --s->in_flight;
      s->changed.notify_all();
    }
  });
}

BackgroundDigest::~BackgroundDigest() {
  // After `hex` the worker is already joined, so this runs only when `hex` was never called; the
  // unfinished `block_` is then dropped unhashed.
  if (worker_.joinable()) {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->finishing = true;
    }
    shared_->changed.notify_all();
    worker_.join();
  }
}

void BackgroundDigest::hand_over() {
  std::unique_lock lock(shared_->mutex);
  shared_->full.push_back(std::move(block_));
  ++shared_->in_flight;
  shared_->changed.notify_all();
  // With four blocks unreturned the caller blocks here until the worker returns one.
  shared_->changed.wait(lock, [&] { return shared_->in_flight < kBlocks; });
  // The worker may not have returned a block yet, for example on the first hand-overs; then a
  // fresh 1 MiB block is made.
  if (!shared_->spare.empty()) {
    block_ = std::move(shared_->spare.back());
    shared_->spare.pop_back();
  } else {
    block_ = std::string();
    block_.reserve(kBlockSize);
  }
}

void BackgroundDigest::update(std::string_view bytes) {
  while (!bytes.empty()) {
    // With 1,000,000 bytes in `block_` and 100,000 arriving, 48,576 fill the block, it is handed
    // over, and the other 51,424 start the next one.
    std::size_t n = std::min(bytes.size(), kBlockSize - block_.size());
    block_.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    if (block_.size() == kBlockSize) hand_over();
  }
}

std::string BackgroundDigest::hex() {
  {
    std::unique_lock lock(shared_->mutex);
    // The last block may be partial or empty; an empty one adds no bytes to the digest.
    shared_->full.push_back(std::move(block_));
    ++shared_->in_flight;
    shared_->finishing = true;
    shared_->changed.notify_all();
  }
  worker_.join();
  // Read without the lock: after `join` the worker no longer touches the digest.
  return shared_->digest.hex();
}

std::string digest_hex(std::string_view bytes, Digest::Kind kind) {
  Digest digest(kind);
  digest.update(bytes);
  return digest.hex();
}

Result<std::string> file_digest_hex(const std::filesystem::path& path, Digest::Kind kind) {
  // O_CLOEXEC keeps the descriptor from being inherited across exec.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  Digest digest(kind);
  std::array<char, 256 * 1024> buffer;
  while (true) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    // A read interrupted by a signal is retried rather than reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // errno is saved first because `close` may overwrite it.
      int e = errno;
      ::close(fd);
      return fail(os_error_text(e));
    }
    // A zero-byte read is end of file; an empty file gives the digest of no bytes.
    if (got == 0) break;
    digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  ::close(fd);
  return digest.hex();
}

}  // namespace vesko
