// A streaming decoder for Deflate64 ("enhanced deflate", zip method 9), which
// no packaged library reads. It is Deflate with a 64 KiB window, length code
// 285 meaning 3 plus 16 extra bits (up to 65,538 bytes), and distance codes 30
// and 31 (up to 65,536 back). Input is pulled from a ByteSource as it is
// needed; output goes to a ByteSink in chunks, so memory stays bounded by the
// window and one chunk whatever the entry's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/byte_streams.hpp"
#include "core/result.hpp"

namespace vesko::archive {

class Deflate64Inflater {
 public:
  Deflate64Inflater();

  // Decodes one whole stream (up to the end of its final block).
  Status inflate(ByteSource& source, ByteSink& sink);

 private:
  bool refill_slow();
  bool ensure_bits(unsigned count);
  std::uint32_t take_bits(unsigned count);
  Status flush(ByteSink& sink);
  Status stored_block(ByteSink& sink);
  Status dynamic_tables();
  Status huffman_block(const std::uint32_t* literal_table, const std::uint32_t* distance_table,
                       ByteSink& sink);
  Status check_not_overrun() const;

  // Input state.
  ByteSource* source_ = nullptr;
  const std::uint8_t* in_ = nullptr;
  const std::uint8_t* in_end_ = nullptr;
  std::uint64_t bit_buffer_ = 0;
  unsigned bit_count_ = 0;
  bool input_ended_ = false;
  std::size_t overrun_bytes_ = 0;  // zero bytes supplied after the input ended
  std::string input_error_;

  // Output: the last 64 KiB of output followed by what is not yet flushed.
  std::vector<std::uint8_t> window_;
  std::size_t out_pos_ = 0;
  std::size_t flushed_ = 0;

  std::vector<std::uint32_t> fixed_literals_;
  std::vector<std::uint32_t> fixed_distances_;
  std::vector<std::uint32_t> literals_;
  std::vector<std::uint32_t> distances_;
};

}  // namespace vesko::archive
