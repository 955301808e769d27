// Decompression of one zip entry's data, by compression method: stored,
// Deflate (libdeflate for an entry held whole, zlib streaming), Deflate64 (our own inflater), bzip2
// (libbz2), LZMA and XZ (liblzma) and Zstandard (libzstd). Sizes and CRC-32 are checked by the
// caller; a decoder only turns the compressed stream into bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "archive/byte_streams.hpp"
#include "core/result.hpp"

namespace vesko::archive {

namespace zip_method {
inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflate = 8;
inline constexpr std::uint16_t kDeflate64 = 9;
inline constexpr std::uint16_t kBzip2 = 12;
inline constexpr std::uint16_t kLzma = 14;
inline constexpr std::uint16_t kZstandard = 93;
inline constexpr std::uint16_t kXz = 95;
}  // namespace zip_method

// The most memory a decoder may take for its window (LZMA and XZ dictionary,
// Zstandard window), whatever the archive's headers ask for: the largest
// dictionary that the usual writers' strongest settings use (xz -9, 7-Zip's
// level 9). Data that needs more fails with a text saying so.
inline constexpr std::uint64_t kMaxDecoderWindow = 64ull * 1024 * 1024;

// Deflate entries up to this size are inflated whole, in memory; larger ones
// stream in chunks.
inline constexpr std::uint64_t kWholeDeflateLimit = 4ull * 1024 * 1024;

// What a decoder needs to know about the entry besides its data.
struct EntryCoding {
  std::uint16_t method = zip_method::kStored;
  std::uint16_t flags = 0;  // the general-purpose flags (LZMA reads its end-marker bit)
  std::uint64_t uncompressed_size = 0;
  // The most memory the decoder may take for its window (a power of two).
  std::uint64_t window_limit = kMaxDecoderWindow;
};

class Deflate64Inflater;
}  // namespace vesko::archive
struct libdeflate_decompressor;
namespace vesko::archive {

// Buffers kept from one entry to the next, so that an archive of many small
// entries does not allocate them for each.
struct DecoderScratch {
  DecoderScratch();
  DecoderScratch(DecoderScratch&&) noexcept;
  DecoderScratch& operator=(DecoderScratch&&) noexcept;
  ~DecoderScratch();
  struct FreeDecoder {
    void operator()(libdeflate_decompressor* decoder) const;
  };
  std::vector<std::uint8_t> output;              // one output chunk
  std::unique_ptr<Deflate64Inflater> deflate64;  // made on first use
  // A Deflate entry inflated whole: its compressed bytes, its bytes, and the
  // decoder (made on first use).
  std::vector<std::uint8_t> whole_input;
  std::vector<std::uint8_t> whole_output;
  std::unique_ptr<libdeflate_decompressor, FreeDecoder> whole_decoder;
};

bool is_supported_method(std::uint16_t method);

// Pulls the compressed data from `source` and writes the decompressed bytes
// to `sink` in chunks. Failure texts name the problem, not the entry.
Status decode_entry_data(const EntryCoding& coding, ByteSource& source, ByteSink& sink,
                         DecoderScratch& scratch);

}  // namespace vesko::archive
