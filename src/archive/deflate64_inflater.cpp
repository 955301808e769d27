/*
 * Decodes a Deflate64 stream by pulling compressed chunks from a ByteSource into a 64-bit bit
 * buffer, and writing decoded bytes into a window buffer that goes to a ByteSink in large pieces.
 * inflate reads each block header, then calls stored_block, or huffman_block with either the fixed
 * tables built once in the constructor or the tables dynamic_tables has just built. All of these
 * share the member input state (chunk pointers, bit buffer, bit count, end-of-input padding count)
 * and the output window with its write and flush positions. huffman_block keeps that state in
 * locals and must write it back before calling any other member. Reading past the input's end
 * yields zero bits, which check_not_overrun later turns into a failure.
 */
#include "archive/deflate64_inflater.hpp"

#include <array>
#include <cstring>
#include <string>

namespace vesko::archive {
namespace {

// The window buffer holds 64 KiB of history, up to kFlushEvery bytes waiting for the sink, room
// for one longest match written past the flush threshold, and kSlack for copies that overshoot a
// match's end.
constexpr std::size_t kWindowSize = 65536;
constexpr std::size_t kMaxMatch = 65538;
constexpr std::size_t kFlushEvery = 512 * 1024;  // output held before it goes to the sink
constexpr std::size_t kSlack = 32;               // room for the over-copying of short matches
constexpr std::size_t kOutputLimit = kWindowSize + kFlushEvery;
constexpr std::size_t kBufferSize = kOutputLimit + kMaxMatch + kSlack;

// Decoding tables: a primary table indexed by the next kPrimaryBits input
// bits, with sub-tables for longer codes. One 32-bit entry:
//   bits 0-7   bits to drop (code length; for a sub-table link, the primary bits)
//   bits 8-12  extra bits to read after the code (for a link: the sub-table's index bits)
//   bit 13     literal; bit 14 end of block; both: invalid code; bit 15 sub-table link
//   bits 16-31 literal byte, length or distance base, or sub-table start
constexpr std::uint32_t kLiteral = 1u << 13;
constexpr std::uint32_t kEndOfBlock = 1u << 14;
constexpr std::uint32_t kInvalid = kLiteral | kEndOfBlock;
constexpr std::uint32_t kSubTable = 1u << 15;
constexpr unsigned kLiteralBits = 10;
constexpr unsigned kDistanceBits = 8;
constexpr unsigned kMaxCodeLength = 15;
// Worst case is the primary table plus one 2^(15-10) = 32-entry sub-table per symbol, since each
// build gives all its sub-tables one size.
constexpr std::size_t kLiteralTableSize = (1u << kLiteralBits) + 288 * (1u << (15 - kLiteralBits));
constexpr std::size_t kDistanceTableSize =
    (1u << kDistanceBits) + 32 * (1u << (15 - kDistanceBits));

constexpr std::uint32_t entry(std::uint32_t value, unsigned extra) {
  return (value << 16) | (extra << 8);
}

// Indexed by length symbol minus 257. The last entry is Deflate64's symbol 285: base 3 with 16
// extra bits covers lengths 3 to 65538, which is kMaxMatch.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Symbols 30 and 31 reach 49153 + 16383 = 65536, the whole window.
constexpr std::array<std::uint16_t, 32> kDistanceBase = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> kDistanceExtra = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3, 4,
                                                         4,  5,  5,  6,  6,  7,  7,  8,  8,  9, 9,
                                                         10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

// Symbols 286 and 287 occur only in the fixed code and decode as invalid.
std::uint32_t literal_symbol_entry(unsigned symbol) {
  if (symbol < 256) return kLiteral | entry(symbol, 0);
  if (symbol == 256) return kEndOfBlock;
  if (symbol <= 285) return entry(kLengthBase[symbol - 257], kLengthExtra[symbol - 257]);
  return kInvalid;
}

std::uint32_t distance_symbol_entry(unsigned symbol) {
  return entry(kDistanceBase[symbol], kDistanceExtra[symbol]);
}

// Deflate packs Huffman codes most significant bit first, but the bit buffer is read from bit 0
// up, so tables are indexed by the reversed code; for example, 110 of length 3 becomes 011.
unsigned reverse_bits(unsigned code, unsigned length) {
  unsigned reversed = 0;
  for (unsigned i = 0; i < length; ++i) {
    reversed = (reversed << 1) | (code & 1);
    code >>= 1;
  }
  return reversed;
}

// Builds a decoding table from canonical code lengths. Returns false for an
// over-subscribed set, or an incomplete one other than a single code (which
// Deflate allows), as zlib does.
template <class SymbolEntry>
bool build_table(const std::uint8_t* lengths, unsigned count, unsigned primary_bits,
                 SymbolEntry symbol_entry, std::vector<std::uint32_t>& table) {
  std::array<unsigned, kMaxCodeLength + 1> per_length{};
  for (unsigned s = 0; s < count; ++s) ++per_length[lengths[s]];
  per_length[0] = 0;
  unsigned max_length = 0;
  // left counts the unassigned codes at each length. With lengths {1,2,2}, left goes 2-1 = 1, then
  // 2-2 = 0, which is a complete code; a negative value means more codes than fit.
  int left = 1;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
    left = left * 2 - static_cast<int>(per_length[len]);
    if (left < 0) return false;
    if (per_length[len] != 0) max_length = len;
  }
  // An incomplete set passes only as a single one-bit code; its unused slot keeps kInvalid.
  if (left > 0 && max_length > 1) return false;

  const std::size_t primary_size = std::size_t{1} << primary_bits;
  std::fill(table.begin(), table.begin() + primary_size, kInvalid);
  std::array<unsigned, kMaxCodeLength + 2> next_code{};
  // Canonical order: the first code of each length is the previous length's next code shifted left
  // by one, and codes are then handed out in symbol order.
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
    next_code[len + 1] = (next_code[len] + per_length[len]) << 1;
  }
  // Every sub-table is sized for the longest code, so any longer code sharing a prefix fits in
  // that prefix's sub-table.
  const unsigned sub_bits = max_length > primary_bits ? max_length - primary_bits : 0;
  const std::size_t sub_size = std::size_t{1} << sub_bits;
  std::size_t next_sub = primary_size;
  for (unsigned symbol = 0; symbol < count; ++symbol) {
    unsigned len = lengths[symbol];
    if (len == 0) continue;
    unsigned code = reverse_bits(next_code[len]++, len);
    std::uint32_t value = symbol_entry(symbol);
    if (len <= primary_bits) {
      // A short code fills every slot whose low len bits match it. For example, a 7-bit code under
      // 10 primary bits fills 8 slots, 128 apart.
      for (std::size_t i = code; i < primary_size; i += std::size_t{1} << len) {
        table[i] = value | len;
      }
      continue;
    }
    // Long codes share a sub-table when their low primary_bits agree. The link records the
    // sub-table's offset past the primary part, its index width, and primary_bits as the bits to
    // drop.
    std::size_t prefix = code & (primary_size - 1);
    if ((table[prefix] & kSubTable) == 0) {
      std::fill(table.begin() + next_sub, table.begin() + next_sub + sub_size, kInvalid);
      table[prefix] = kSubTable | (static_cast<std::uint32_t>(next_sub - primary_size) << 16) |
                      (sub_bits << 8) | primary_bits;
      next_sub += sub_size;
    }
    std::size_t start = primary_size + (table[prefix] >> 16);
    // The remaining len - primary_bits bits select sub-table slots, replicated the same way; each
    // entry drops only those bits.
    for (std::size_t i = code >> primary_bits; i < sub_size;
         i += std::size_t{1} << (len - primary_bits)) {
      table[start + i] = value | (len - primary_bits);
    }
  }
  return true;
}

// Needs 8 readable bytes at p.
inline std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;  // little-endian hosts only (x86-64, AArch64)
}

// Looks up the next code in a table with sub-tables, dropping its bits.
inline std::uint32_t decode_symbol(const std::uint32_t* table, unsigned primary_bits,
                                   std::uint64_t& bits, unsigned& count) {
  // Invalid entries drop 0 bits, so a caller can stop on kInvalid without the bit count going
  // wrong.
  std::uint32_t e = table[bits & ((1u << primary_bits) - 1)];
  if (e & kSubTable) {
    bits >>= primary_bits;
    count -= primary_bits;
    e = table[(1u << primary_bits) + (e >> 16) + (bits & ((1u << ((e >> 8) & 31)) - 1))];
  }
  unsigned drop = e & 0xFF;
  bits >>= drop;
  count -= drop;
  return e;
}

Status corrupt(const char* what) {
  return fail(std::string("invalid Deflate64 data (") + what + ")");
}

}  // namespace

Deflate64Inflater::Deflate64Inflater()
    : window_(kBufferSize),
      fixed_literals_(kLiteralTableSize),
      fixed_distances_(kDistanceTableSize),
      literals_(kLiteralTableSize),
      distances_(kDistanceTableSize) {
  // The fixed Deflate literal/length code. All 32 distance symbols get length 5, including 30 and
  // 31.
  std::array<std::uint8_t, 288> lengths{};
  for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  build_table(lengths.data(), 288, kLiteralBits, literal_symbol_entry, fixed_literals_);
  lengths.fill(5);
  build_table(lengths.data(), 32, kDistanceBits, distance_symbol_entry, fixed_distances_);
}

bool Deflate64Inflater::refill_slow() {
  // Fills byte by byte until more than 56 bits are held, moving to a new chunk whenever the
  // current one runs out.
  while (bit_count_ <= 56) {
    if (in_ != in_end_) {
      bit_buffer_ |= static_cast<std::uint64_t>(*in_++) << bit_count_;
      bit_count_ += 8;
      continue;
    }
    if (!input_ended_) {
      Result<Bytes> next = source_->next();
      if (!next) {
        input_error_ = next.error();
        return false;
      }
      in_ = next->data();
      in_end_ = in_ + next->size();
      input_ended_ = next->empty();
      continue;
    }
    // The input has ended: supply zero bytes, counted so that a stream that
    // reads them is found out.
    if (overrun_bytes_ >= 16) return false;
    ++overrun_bytes_;
    bit_count_ += 8;
  }
  return true;
}

bool Deflate64Inflater::ensure_bits(unsigned count) {
  return bit_count_ >= count || refill_slow();
}

std::uint32_t Deflate64Inflater::take_bits(unsigned count) {
  auto value = static_cast<std::uint32_t>(bit_buffer_ & ((std::uint64_t{1} << count) - 1));
  bit_buffer_ >>= count;
  bit_count_ -= count;
  return value;
}

Status Deflate64Inflater::check_not_overrun() const {
  if (!input_error_.empty()) return fail(input_error_);
  // Padding raised bit_count_ without adding data. With 2 padding bytes and 10 bits left, 6 zero
  // bits were consumed as input.
  if (overrun_bytes_ * 8 > bit_count_) return fail("compressed data ends early");
  return {};
}

Status Deflate64Inflater::flush(ByteSink& sink) {
  if (out_pos_ > flushed_) {
    Status written = sink.write(Bytes(window_.data() + flushed_, out_pos_ - flushed_));
    if (!written) return written;
  }
  // Slides the last 64 KiB to the front as match history. With out_pos_ at 600000, bytes 534464 to
  // 599999 move to 0, and writing resumes at 65536.
  if (out_pos_ > kWindowSize) {
    std::memmove(window_.data(), window_.data() + out_pos_ - kWindowSize, kWindowSize);
    out_pos_ = kWindowSize;
  }
  flushed_ = out_pos_;
  return {};
}

Status Deflate64Inflater::inflate(ByteSource& source, ByteSink& sink) {
  // Resets every piece of stream state, so one inflater can decode entry after entry.
  source_ = &source;
  in_ = in_end_ = nullptr;
  bit_buffer_ = 0;
  bit_count_ = 0;
  overrun_bytes_ = 0;
  input_ended_ = false;
  input_error_.clear();
  out_pos_ = flushed_ = 0;
  for (;;) {
    // When even the 3-bit header cannot be read, check_not_overrun reports the early end or the
    // source's error.
    if (!ensure_bits(3)) return check_not_overrun();
    std::uint32_t final_block = take_bits(1);
    std::uint32_t type = take_bits(2);
    Status block;
    if (type == 0) {
      block = stored_block(sink);
    } else if (type == 1) {
      block = huffman_block(fixed_literals_.data(), fixed_distances_.data(), sink);
    } else if (type == 2) {
      block = dynamic_tables();
      if (block) block = huffman_block(literals_.data(), distances_.data(), sink);
    } else {
      block = corrupt("invalid block type");
    }
    if (!block) return block;
    // Catches a block that only completed by reading padding past the input's end.
    Status whole = check_not_overrun();
    if (!whole) return whole;
    if (final_block != 0) return flush(sink);
  }
}

Status Deflate64Inflater::stored_block(ByteSink& sink) {
  // Both refill paths add whole bytes, so bit_count_ modulo 8 is the unread rest of the current
  // byte.
  take_bits(bit_count_ & 7);
  if (!ensure_bits(32)) return check_not_overrun();
  std::uint32_t length = take_bits(16);
  std::uint32_t inverse = take_bits(16);
  if ((length ^ 0xFFFF) != inverse) return corrupt("stored block length mismatch");
  // A stored block adds at most 65535 bytes, which fit after any position up to kOutputLimit.
  if (out_pos_ > kOutputLimit) {
    Status flushed = flush(sink);
    if (!flushed) return flushed;
  }
  // Bytes already pulled into the bit buffer must be taken first; after that, copying reads the
  // chunks directly.
  while (length > 0 && bit_count_ >= 8) {
    window_[out_pos_++] = static_cast<std::uint8_t>(take_bits(8));
    --length;
  }
  Status whole = check_not_overrun();
  if (!whole) return whole;
  if (length > 0) bit_buffer_ = 0;  // drops look-ahead bits that the copy below reads again
  while (length > 0) {
    if (in_ == in_end_) {
      Result<Bytes> next = source_->next();
      if (!next) return std::move(next).take_error();
      if (next->empty()) return fail("compressed data ends early");
      in_ = next->data();
      in_end_ = in_ + next->size();
    }
    // Copies bypass the bit buffer, so bit_count_ stays 0 and the next refill starts cleanly at
    // in_.
    std::size_t take = std::min<std::size_t>(length, in_end_ - in_);
    std::memcpy(window_.data() + out_pos_, in_, take);
    in_ += take;
    out_pos_ += take;
    length -= static_cast<std::uint32_t>(take);
  }
  return {};
}

Status Deflate64Inflater::dynamic_tables() {
  // HLIT gives 257-288 literal/length codes, HDIST 1-32 distance codes, and HCLEN 4-19 code-length
  // codes.
  if (!ensure_bits(14)) return check_not_overrun();
  unsigned literal_count = take_bits(5) + 257;
  unsigned distance_count = take_bits(5) + 1;
  unsigned code_length_count = take_bits(4) + 4;
  // All 32 distance codes are valid in Deflate64, so only the literal/length count needs checking.
  if (literal_count > 286) return corrupt("too many length or distance symbols");
  static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, 19> code_lengths{};
  for (unsigned i = 0; i < code_length_count; ++i) {
    if (!ensure_bits(3)) return check_not_overrun();
    code_lengths[kOrder[i]] = static_cast<std::uint8_t>(take_bits(3));
  }
  // Code-length codes are at most 7 bits long: one table level, in the
  // distance table's space until that is built.
  std::vector<std::uint32_t>& code_table = distances_;
  // A code of up to 7 bits fits a 128-entry table with no sub-tables.
  bool complete = build_table(
      code_lengths.data(), 19, 7, [](unsigned s) { return entry(s, 0); }, code_table);
  if (!complete) return corrupt("invalid code lengths set");

  std::array<std::uint8_t, 288 + 32> lengths{};
  unsigned total = literal_count + distance_count;
  // Both length lists are read as one sequence, so a repeat may run across the boundary between
  // them.
  for (unsigned i = 0; i < total;) {
    // 14 bits covers the worst case: a 7-bit code followed by symbol 18's 7 extra bits.
    if (!ensure_bits(7 + 7)) return check_not_overrun();
    std::uint32_t e = decode_symbol(code_table.data(), 7, bit_buffer_, bit_count_);
    if ((e & kInvalid) == kInvalid) return corrupt("invalid code lengths set");
    unsigned symbol = e >> 16;
    if (symbol < 16) {
      lengths[i++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    unsigned repeat = 0;
    std::uint8_t value = 0;
    // 16 repeats the previous length 3-6 times, 17 writes zeros 3-10 times, and 18 writes zeros
    // 11-138 times.
    if (symbol == 16) {
      if (i == 0) return corrupt("invalid bit length repeat");
      value = lengths[i - 1];
      repeat = 3 + take_bits(2);
    } else if (symbol == 17) {
      repeat = 3 + take_bits(3);
    } else {
      repeat = 11 + take_bits(7);
    }
    if (i + repeat > total) return corrupt("invalid bit length repeat");
    std::fill(lengths.begin() + i, lengths.begin() + i + repeat, value);
    i += repeat;
  }
  Status whole = check_not_overrun();
  if (!whole) return whole;
  if (lengths[256] == 0) return corrupt("missing end-of-block code");
  if (!build_table(lengths.data(), literal_count, kLiteralBits, literal_symbol_entry, literals_)) {
    return corrupt("invalid literal/lengths set");
  }
  // Built last because it overwrites the code-length table held in the same storage.
  if (!build_table(lengths.data() + literal_count, distance_count, kDistanceBits,
                   distance_symbol_entry, distances_)) {
    return corrupt("invalid distances set");
  }
  return {};
}

Status Deflate64Inflater::huffman_block(const std::uint32_t* literal_table,
                                        const std::uint32_t* distance_table, ByteSink& sink) {
  // save and load copy the locals back and forth around every call to flush or refill_slow, and
  // save runs before every return.
  std::uint8_t* const out = window_.data();
  std::size_t pos = out_pos_;
  std::uint64_t bits = bit_buffer_;
  unsigned count = bit_count_;
  const std::uint8_t* in = in_;
  const std::uint8_t* in_end = in_end_;
  auto save = [&] {
    out_pos_ = pos;
    bit_buffer_ = bits;
    bit_count_ = count;
    in_ = in;
  };
  auto load = [&] {
    pos = out_pos_;
    bits = bit_buffer_;
    count = bit_count_;
    in = in_;
    in_end = in_end_;
  };
  // Tops the bit buffer up to at least 56 bits.
  auto refill = [&]() -> bool {
    // Loads 8 bytes above the held bits and advances past the whole bytes that fit. For example,
    // count 10 takes (63-10)>>3 = 6 bytes, giving 58, which equals 10 | 56. A partly fitting byte
    // above count matches the byte still at in, so later refills OR in the same values.
    if (in_end - in >= 8) {
      bits |= load_le64(in) << count;
      in += (63 - count) >> 3;
      count |= 56;
      return true;
    }
    save();
    bool ok = refill_slow();
    load();
    return ok;
  };

  for (;;) {
    if (pos > kOutputLimit) {
      save();
      Status flushed = flush(sink);
      if (!flushed) return flushed;
      load();
    }
    // 56 bits cover a 15-bit length code plus 16 extra bits.
    if (count < 56 && !refill()) break;
    std::uint32_t e = decode_symbol(literal_table, kLiteralBits, bits, count);
    if (e & kLiteral) {
      if ((e & kEndOfBlock) != 0) {
        save();
        return corrupt("invalid literal/length code");
      }
      out[pos++] = static_cast<std::uint8_t>(e >> 16);
      // Up to two more literals fit in the bits already buffered.
      if (count >= 31) {
        // 31 bits are enough if this symbol turns out to be a length: 15 bits of code plus 16
        // extra bits.
        e = decode_symbol(literal_table, kLiteralBits, bits, count);
        if ((e & (kLiteral | kEndOfBlock)) != kLiteral) goto not_literal;
        out[pos++] = static_cast<std::uint8_t>(e >> 16);
      }
      continue;
    }
  not_literal:
    if (e & (kLiteral | kEndOfBlock)) {
      save();
      if ((e & kInvalid) == kInvalid) return corrupt("invalid literal/length code");
      return {};  // end of block
    }
    {
      // Symbol 285 with extra bits 0xFFFF gives 3 + 65535 = 65538.
      unsigned extra = (e >> 8) & 31;
      std::size_t length = (e >> 16) + (bits & ((std::uint64_t{1} << extra) - 1));
      bits >>= extra;
      count -= extra;
      // A 15-bit distance code plus 14 extra bits fit in 32.
      if (count < 32 && !refill()) break;
      std::uint32_t d = decode_symbol(distance_table, kDistanceBits, bits, count);
      if ((d & kInvalid) == kInvalid) {
        save();
        return corrupt("invalid distance code");
      }
      unsigned distance_extra = (d >> 8) & 31;
      std::size_t distance = (d >> 16) + (bits & ((std::uint64_t{1} << distance_extra) - 1));
      bits >>= distance_extra;
      count -= distance_extra;
      // Until the first slide, pos is the total output, so this rejects references before the
      // entry's start; after a slide, pos is at least 65536.
      if (distance > pos) {
        save();
        return corrupt("invalid distance too far back");
      }
      std::uint8_t* dst = out + pos;
      const std::uint8_t* src = dst - distance;
      std::uint8_t* const end = dst + length;
      // Each 16-byte copy reads only bytes already written, so overlapping matches repeat
      // correctly. Overshooting the end by up to 15 bytes lands in kSlack or is overwritten later.
      if (distance >= 16) {
        do {
          std::memcpy(dst, src, 16);
          dst += 16;
          src += 16;
        } while (dst < end);
      } else if (distance >= 8) {
        do {
          std::memcpy(dst, src, 8);
          dst += 8;
          src += 8;
        } while (dst < end);
      } else if (distance == 1) {
        std::memset(dst, *src, length);
      } else {
        // Distances 2 to 7 copy one byte at a time, so each read sees the earlier writes.
        do {
          *dst++ = *src++;
        } while (dst < end);
      }
      pos += length;
    }
  }
  // Reached only after a failed refill, which check_not_overrun always reports as a failure.
  save();
  return check_not_overrun();
}

}  // namespace vesko::archive
