// The two ends that archive decoding runs between: a source handing out
// compressed bytes chunk by chunk, and a sink taking decompressed bytes.
// Neither ever holds a whole entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/result.hpp"

namespace vesko::archive {

using Bytes = std::span<const std::uint8_t>;

// The chunk size used for reads, decoder output and file writes.
inline constexpr std::size_t kStreamChunkSize = 256 * 1024;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next chunk, valid until the following call; an empty chunk means the
  // input has ended.
  virtual Result<Bytes> next() = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual Status write(Bytes data) = 0;
};

}  // namespace vesko::archive
