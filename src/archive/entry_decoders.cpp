#include "archive/entry_decoders.hpp"

#include <bzlib.h>
#include <libdeflate.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/deflate64_inflater.hpp"

namespace vesko::archive {
namespace {

// XZ counts its whole decoder, a little more than the dictionary.
std::uint64_t xz_memory_limit(const EntryCoding& coding) {
  return coding.window_limit + (1u << 20);
}

// What one call of a library decoder did.
struct Step {
  std::size_t consumed = 0;
  std::size_t produced = 0;
  bool finished = false;
  std::optional<std::string> error;
};

Step failed_step(std::string text) {
  Step step;
  step.error = std::move(text);
  return step;
}

// Drives a library decoder: feeds it input until it reports the end of its
// stream, and hands each filled output chunk to the sink. `step` is called
// with the pending input, the output space and whether the input has ended.
template <class StepFn>
Status pump(ByteSource& source, ByteSink& sink, std::span<std::uint8_t> out, Bytes pending,
            StepFn step) {
  bool input_ended = false;
  for (;;) {
    if (pending.empty() && !input_ended) {
      Result<Bytes> next = source.next();
      if (!next) return std::move(next).take_error();
      pending = *next;
      input_ended = pending.empty();
    }
    Step done = step(pending, out, input_ended);
    if (done.error) return fail(*done.error);
    pending = pending.subspan(done.consumed);
    if (done.produced > 0) {
      Status written = sink.write(Bytes(out.data(), done.produced));
      if (!written) return written;
    }
    if (done.finished) return {};
    if (input_ended && done.consumed == 0 && done.produced == 0) {
      return fail("compressed data ends early");
    }
  }
}

Status copy_stored(ByteSource& source, ByteSink& sink) {
  for (;;) {
    Result<Bytes> next = source.next();
    if (!next) return std::move(next).take_error();
    if (next->empty()) return {};
    Status written = sink.write(*next);
    if (!written) return written;
  }
}

Status inflate_deflate(ByteSource& source, ByteSink& sink, std::span<std::uint8_t> out) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return fail("cannot start the Deflate decoder");
  struct End {
    z_stream& s;
    ~End() { inflateEnd(&s); }
  } end{stream};
  return pump(source, sink, out, {}, [&](Bytes in, std::span<std::uint8_t> to, bool) {
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = to.data();
    stream.avail_out = static_cast<uInt>(to.size());
    int rc = inflate(&stream, Z_NO_FLUSH);
    Step step;
    step.consumed = in.size() - stream.avail_in;
    step.produced = to.size() - stream.avail_out;
    if (rc == Z_STREAM_END) {
      step.finished = true;
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      return failed_step(std::string("invalid Deflate data (") +
                         (stream.msg != nullptr ? stream.msg : "unknown error") + ")");
    }
    return step;
  });
}

// The compressed bytes already read, then the rest of the source.
class ReplayedSource : public ByteSource {
 public:
  ReplayedSource(Bytes read, ByteSource& rest) : read_(read), rest_(rest) {}
  Result<Bytes> next() override {
    if (read_.empty()) return rest_.next();
    return std::exchange(read_, Bytes());
  }

 private:
  Bytes read_;
  ByteSource& rest_;
};

// A Deflate entry of at most kWholeDeflateLimit bytes, inflated in one call
// by libdeflate (about twice as fast as zlib's streaming inflate, and the
// decoder is made once per archive). Anything but a stream that fills the
// declared size exactly (damaged data, a size that lies, input longer than a
// stream of that size can be) goes through zlib's streaming inflate instead,
// so that the failures and what reaches the sink are zlib's.
Status inflate_deflate_whole(const EntryCoding& coding, ByteSource& source, ByteSink& sink,
                             DecoderScratch& scratch) {
  // Deflate's stored blocks add 5 bytes per 65,535: no valid stream of the
  // declared size is longer than this.
  const std::size_t input_limit = coding.uncompressed_size + coding.uncompressed_size / 8 + 1024;
  std::vector<std::uint8_t>& input = scratch.whole_input;
  input.clear();
  for (;;) {
    Result<Bytes> next = source.next();
    if (!next) return std::move(next).take_error();
    if (next->empty()) break;
    input.insert(input.end(), next->begin(), next->end());
    if (input.size() > input_limit) break;
  }
  if (input.size() <= input_limit) {
    if (!scratch.whole_decoder) {
      scratch.whole_decoder.reset(libdeflate_alloc_decompressor());
      if (!scratch.whole_decoder) return fail("cannot start the Deflate decoder");
    }
    std::vector<std::uint8_t>& output = scratch.whole_output;
    output.resize(coding.uncompressed_size);
    std::size_t produced = 0;
    const libdeflate_result rc =
        libdeflate_deflate_decompress_ex(scratch.whole_decoder.get(), input.data(), input.size(),
                                         output.data(), output.size(), nullptr, &produced);
    if (rc == LIBDEFLATE_SUCCESS && produced == output.size()) return sink.write(output);
  }
  ReplayedSource replayed(input, source);
  return inflate_deflate(replayed, sink, std::span<std::uint8_t>(scratch.output));
}

Status decompress_bzip2(ByteSource& source, ByteSink& sink, std::span<std::uint8_t> out) {
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return fail("cannot start the bzip2 decoder");
  struct End {
    bz_stream& s;
    ~End() { BZ2_bzDecompressEnd(&s); }
  } end{stream};
  return pump(source, sink, out, {}, [&](Bytes in, std::span<std::uint8_t> to, bool) {
    stream.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(in.data()));
    stream.avail_in = static_cast<unsigned>(in.size());
    stream.next_out = reinterpret_cast<char*>(to.data());
    stream.avail_out = static_cast<unsigned>(to.size());
    int rc = BZ2_bzDecompress(&stream);
    Step step;
    step.consumed = in.size() - stream.avail_in;
    step.produced = to.size() - stream.avail_out;
    if (rc == BZ_STREAM_END) {
      step.finished = true;
    } else if (rc != BZ_OK) {
      return failed_step("invalid bzip2 data (error " + std::to_string(rc) + ")");
    }
    return step;
  });
}

std::string lzma_error_text(lzma_ret rc) {
  switch (rc) {
    case LZMA_MEM_ERROR:
      return "out of memory";
    case LZMA_MEMLIMIT_ERROR:
      return "memory limit reached";
    case LZMA_FORMAT_ERROR:
      return "not in the expected format";
    case LZMA_OPTIONS_ERROR:
      return "unsupported options";
    case LZMA_DATA_ERROR:
      return "corrupt data";
    case LZMA_BUF_ERROR:
      return "data ends early";
    default:
      return "error " + std::to_string(static_cast<int>(rc));
  }
}

// A needed amount, rounded up to whole MiB.
std::string mebibytes(std::uint64_t bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

// A limit, exact: in MiB when it is a whole number of them, else in KiB.
std::string limit_text(std::uint64_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string((bytes + 1023) >> 10) + " KiB";
}

// `describe` turns a failed call's code into the failure text.
template <class DescribeFn>
Status run_lzma(lzma_stream& stream, ByteSource& source, ByteSink& sink,
                std::span<std::uint8_t> out, Bytes pending, DescribeFn describe) {
  return pump(source, sink, out, pending, [&](Bytes in, std::span<std::uint8_t> to, bool ended) {
    stream.next_in = in.data();
    stream.avail_in = in.size();
    stream.next_out = to.data();
    stream.avail_out = to.size();
    lzma_ret rc = lzma_code(&stream, ended ? LZMA_FINISH : LZMA_RUN);
    Step step;
    step.consumed = in.size() - stream.avail_in;
    step.produced = to.size() - stream.avail_out;
    if (rc == LZMA_STREAM_END) {
      step.finished = true;
    } else if (rc != LZMA_OK && !(rc == LZMA_BUF_ERROR && step.produced > 0)) {
      return failed_step(describe(rc));
    }
    return step;
  });
}

struct LzmaEnd {
  lzma_stream& s;
  ~LzmaEnd() { lzma_end(&s); }
};

// LZMA as zip stores it: a 2-byte encoder version, a 2-byte properties
// length, the LZMA properties, then a raw LZMA stream that may end with an
// end marker (flag bit 1) or simply at the entry's size.
Status decompress_lzma(const EntryCoding& coding, ByteSource& source, ByteSink& sink,
                       std::span<std::uint8_t> out) {
  std::vector<std::uint8_t> header;
  Bytes pending;
  std::size_t wanted = 4;
  while (header.size() < wanted) {
    if (pending.empty()) {
      Result<Bytes> next = source.next();
      if (!next) return std::move(next).take_error();
      if (next->empty()) return fail("invalid LZMA data (header ends early)");
      pending = *next;
    }
    std::size_t take = std::min(wanted - header.size(), pending.size());
    header.insert(header.end(), pending.begin(), pending.begin() + take);
    pending = pending.subspan(take);
    if (header.size() == 4) wanted = 4 + (header[2] | (header[3] << 8));
  }
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, header.data() + 4, header.size() - 4) !=
      LZMA_OK) {
    return fail("invalid LZMA data (bad properties)");
  }
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  struct FreeOptions {
    void* p;
    ~FreeOptions() { std::free(p); }
  } free_options{options};
  // No match reaches further back than the entry's start, so a dictionary
  // larger than the entry is never used; past the cap, data that does reach
  // that far fails.
  const std::uint64_t asked = options->dict_size;
  const std::uint64_t needed = std::max<std::uint64_t>(
      std::min<std::uint64_t>(asked, coding.uncompressed_size), LZMA_DICT_SIZE_MIN);
  const bool capped = needed > coding.window_limit;
  options->dict_size = static_cast<std::uint32_t>(std::min(needed, coding.window_limit));
  options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  options->ext_size_low = static_cast<std::uint32_t>(coding.uncompressed_size);
  options->ext_size_high = static_cast<std::uint32_t>(coding.uncompressed_size >> 32);
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return fail("cannot start the LZMA decoder");
  LzmaEnd end{stream};
  return run_lzma(stream, source, sink, out, pending, [&](lzma_ret rc) {
    if (capped && rc == LZMA_DATA_ERROR) {
      return "the LZMA data asks for a dictionary of " + mebibytes(asked) + ", more than the " +
             limit_text(coding.window_limit) + " allowed";
    }
    return "invalid LZMA data (" + lzma_error_text(rc) + ")";
  });
}

Status decompress_xz(const EntryCoding& coding, ByteSource& source, ByteSink& sink,
                     std::span<std::uint8_t> out) {
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&stream, xz_memory_limit(coding), LZMA_CONCATENATED) != LZMA_OK) {
    return fail("cannot start the XZ decoder");
  }
  LzmaEnd end{stream};
  return run_lzma(stream, source, sink, out, {}, [&](lzma_ret rc) {
    if (rc == LZMA_MEMLIMIT_ERROR) {
      return "the XZ data needs " + mebibytes(lzma_memusage(&stream)) +
             " of memory, more than the " + limit_text(xz_memory_limit(coding)) + " allowed";
    }
    return "invalid XZ data (" + lzma_error_text(rc) + ")";
  });
}

Status decompress_zstd(const EntryCoding& coding, ByteSource& source, ByteSink& sink,
                       std::span<std::uint8_t> out) {
  ZSTD_DCtx* context = ZSTD_createDCtx();
  if (context == nullptr) return fail("cannot start the Zstandard decoder");
  struct End {
    ZSTD_DCtx* c;
    ~End() { ZSTD_freeDCtx(c); }
  } end{context};
  if (ZSTD_isError(ZSTD_DCtx_setParameter(context, ZSTD_d_windowLogMax,
                                          std::bit_width(coding.window_limit) - 1))) {
    return fail("cannot start the Zstandard decoder");
  }
  // Frames may follow one another; the data is complete when the input ends
  // right after a finished frame.
  bool frame_done = false;
  return pump(source, sink, out, {}, [&](Bytes in, std::span<std::uint8_t> to, bool ended) {
    Step step;
    if (ended && in.empty() && frame_done) {
      step.finished = true;
      return step;
    }
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    ZSTD_outBuffer output{to.data(), to.size(), 0};
    std::size_t rc = ZSTD_decompressStream(context, &output, &input);
    if (ZSTD_getErrorCode(rc) == ZSTD_error_frameParameter_windowTooLarge) {
      return failed_step("the Zstandard data needs a window larger than the " +
                         limit_text(coding.window_limit) + " allowed");
    }
    if (ZSTD_isError(rc)) {
      return failed_step(std::string("invalid Zstandard data (") + ZSTD_getErrorName(rc) + ")");
    }
    step.consumed = input.pos;
    step.produced = output.pos;
    frame_done = rc == 0;
    step.finished = ended && frame_done && input.pos == in.size();
    return step;
  });
}

}  // namespace

bool is_supported_method(std::uint16_t method) {
  switch (method) {
    case zip_method::kStored:
    case zip_method::kDeflate:
    case zip_method::kDeflate64:
    case zip_method::kBzip2:
    case zip_method::kLzma:
    case zip_method::kZstandard:
    case zip_method::kXz:
      return true;
    default:
      return false;
  }
}

void DecoderScratch::FreeDecoder::operator()(libdeflate_decompressor* decoder) const {
  libdeflate_free_decompressor(decoder);
}

DecoderScratch::DecoderScratch() : output(kStreamChunkSize) {}
DecoderScratch::DecoderScratch(DecoderScratch&&) noexcept = default;
DecoderScratch& DecoderScratch::operator=(DecoderScratch&&) noexcept = default;
DecoderScratch::~DecoderScratch() = default;

Status decode_entry_data(const EntryCoding& coding, ByteSource& source, ByteSink& sink,
                         DecoderScratch& scratch) {
  std::span<std::uint8_t> out(scratch.output);
  switch (coding.method) {
    case zip_method::kStored:
      return copy_stored(source, sink);
    case zip_method::kDeflate:
      if (coding.uncompressed_size <= kWholeDeflateLimit) {
        return inflate_deflate_whole(coding, source, sink, scratch);
      }
      return inflate_deflate(source, sink, out);
    case zip_method::kDeflate64:
      if (!scratch.deflate64) scratch.deflate64 = std::make_unique<Deflate64Inflater>();
      return scratch.deflate64->inflate(source, sink);
    case zip_method::kBzip2:
      return decompress_bzip2(source, sink, out);
    case zip_method::kLzma:
      return decompress_lzma(coding, source, sink, out);
    case zip_method::kZstandard:
      return decompress_zstd(coding, source, sink, out);
    case zip_method::kXz:
      return decompress_xz(coding, source, sink, out);
    default:
      return fail("unsupported compression method " + std::to_string(coding.method));
  }
}

}  // namespace vesko::archive
