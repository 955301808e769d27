/*
 * Builds zip archives byte by byte for tests, including ones whose headers disagree with their
 * data. compress_for_zip picks an encoder by method number. ZipWriter::add writes a local header,
 * the packed data and an optional data descriptor, and records each entry with its offset in
 * written_. add_generated streams deflate output from a generator, then seeks back to fill in the
 * header. finish writes the central directory in a chosen order, optional zip64 records and the
 * end record, then closes the file. Every byte goes through put, which keeps offset_ equal to the
 * file's length, so each entry's offset is known. Calls are any number of adds, then one finish.
 */
#include "support/zip_writer.hpp"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <numeric>
#include <sstream>
#include <stdexcept>

namespace vesko::testing {
namespace {

// Appends the lowest `bytes` bytes of value, least significant first: le(out, 0x0102, 2) appends
// 0x02, then 0x01.
void le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

[[noreturn]] void broken(const std::string& what) {
  throw std::runtime_error("zip writer: " + what);
}

std::string deflate_raw(const std::string& data, int level) {
  z_stream stream{};
  // Negative window bits give a raw deflate stream with no zlib header or trailer, which is what
  // zip stores.
  if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    broken("deflateInit2");
  }
  // deflateBound sizes the buffer so one Z_FINISH call can produce the whole stream.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) broken("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string bzip2(const std::string& data) {
  // Room for the input plus 1% plus 600 bytes. size goes in as the buffer length and comes back as
  // the compressed length.
  unsigned size = static_cast<unsigned>(data.size() + data.size() / 100 + 600);
  std::string out(size, '\0');
  // Block size 9, verbosity 0 and work factor 0, which selects the library's default.
  if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                               static_cast<unsigned>(data.size()), 9, 0, 0) != BZ_OK) {
    broken("bzip2");
  }
  out.resize(size);
  return out;
}

// Zip's LZMA: version 2 bytes, properties size 2 bytes, properties, then a
// raw LZMA stream ending with an end marker (flag bit 1).
std::string lzma_zip(const std::string& data) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 6);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  std::uint8_t properties[5];
  // The five property bytes describe the encoder settings taken from preset 6; they go in front of
  // the stream below.
  if (lzma_properties_encode(&filters[0], properties) != LZMA_OK) broken("lzma properties");
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&stream, filters) != LZMA_OK) broken("lzma encoder");
  // Headroom of half the input plus 1024 bytes for the single LZMA_FINISH call.
  std::string body(data.size() + data.size() / 2 + 1024, '\0');
  stream.next_in = reinterpret_cast<const std::uint8_t*>(data.data());
  stream.avail_in = data.size();
  stream.next_out = reinterpret_cast<std::uint8_t*>(body.data());
  stream.avail_out = body.size();
  if (lzma_code(&stream, LZMA_FINISH) != LZMA_STREAM_END) broken("lzma");
  body.resize(stream.total_out);
  lzma_end(&stream);
  std::string out;
  // Version, then the properties' length (5), then the properties, ahead of the raw stream.
  le(out, 0x0910, 2);
  le(out, 5, 2);
  out.append(reinterpret_cast<const char*>(properties), 5);
  return out + body;
}

std::string xz(const std::string& data) {
  // A complete .xz container with a CRC64 check at preset 6, sized by the library's bound so one
  // call fits.
  std::string out(lzma_stream_buffer_bound(data.size()), '\0');
  std::size_t size = 0;
  if (lzma_easy_buffer_encode(
          6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(data.data()),
          data.size(), reinterpret_cast<std::uint8_t*>(out.data()), &size, out.size()) != LZMA_OK) {
    broken("xz");
  }
  out.resize(size);
  return out;
}

std::string zstd(const std::string& data) {
  std::string out(ZSTD_compressBound(data.size()), '\0');
  // Level 3; any error code from ZSTD_compress throws.
  std::size_t size = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
  if (ZSTD_isError(size)) broken("zstd");
  out.resize(size);
  return out;
}

std::uint32_t crc_of(const std::string& data) {
  // The zip CRC-32 of the uncompressed data, starting from 0.
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

}  // namespace

// Method 0 stores the data as is; 8, 12, 14, 93 and 95 map to deflate, bzip2, LZMA, zstd and xz.
// Any other number throws.
std::string compress_for_zip(std::uint16_t method, const std::string& data) {
  switch (method) {
    case 0:
      return data;
    case 8:
      return deflate_raw(data, 6);
    case 12:
      return bzip2(data);
    case 14:
      return lzma_zip(data);
    case 93:
      return zstd(data);
    case 95:
      return xz(data);
    default:
      broken("no encoder for method " + std::to_string(method));
  }
}

// The file opens at once, and a failure throws, so every ZipWriter holds an open file.
ZipWriter::ZipWriter(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "wb")) {
  if (file_ == nullptr) broken("cannot create " + path.string());
}

// finish closes the file and clears file_, so the file is closed here only when finish never ran.
ZipWriter::~ZipWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void ZipWriter::put(const std::string& bytes) {
  // A short write throws; offset_ grows only by what was written.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) broken("write");
  offset_ += bytes.size();
}

void ZipWriter::write_local_header(const Written& entry) {
  // Flag bit 8 means a data descriptor follows the data, so the header's CRC and sizes are left
  // zero.
  bool descriptor = (entry.flags & 8) != 0;
  std::string header;
  le(header, 0x04034b50, 4);
  le(header, 20, 2);
  le(header, entry.flags, 2);
  le(header, entry.method, 2);
  le(header, 0x0000, 2);  // time
  le(header, 0x5821, 2);  // date: 2024-01-01
  le(header, descriptor ? 0 : entry.crc, 4);
  le(header, descriptor ? 0 : entry.compressed, 4);
  le(header, descriptor ? 0 : entry.uncompressed, 4);
  le(header, entry.name.size(), 2);
  le(header, 0, 2);
  put(header + entry.name);
}

void ZipWriter::add(const ZipEntrySpec& wanted) {
  // With declared_method set, the data is stored uncompressed while the header names
  // declared_method. crc_override and declared_size make the header misstate the CRC and the size
  // in the same way.
  std::string packed = compress_for_zip(wanted.declared_method ? 0 : wanted.method, wanted.data);
  std::uint16_t method = wanted.declared_method.value_or(wanted.method);
  std::uint16_t flags = wanted.extra_flags;
  if (method == 14) flags |= 2;  // the LZMA stream carries an end marker
  if (wanted.data_descriptor) flags |= 8;
  std::uint32_t crc = wanted.crc_override.value_or(crc_of(wanted.data));
  Written entry{wanted.name,
                flags,
                method,
                crc,
                wanted.external_attributes,
                packed.size(),
                wanted.declared_size.value_or(wanted.data.size()),
                offset_};
  write_local_header(entry);
  put(packed);
  // The descriptor repeats the CRC and sizes after the data, under its own signature.
  if (wanted.data_descriptor) {
    std::string descriptor;
    le(descriptor, 0x08074b50, 4);
    le(descriptor, crc, 4);
    le(descriptor, packed.size(), 4);
    le(descriptor, entry.uncompressed, 4);
    put(descriptor);
  }
  // The entry is recorded with the offset of its local header, for the central directory.
  written_.push_back(entry);
}

void ZipWriter::add_generated(
    const std::string& name, std::uint64_t size,
    const std::function<void(std::uint64_t, std::span<std::uint8_t>)>& generate, int level) {
  // Method 8 with CRC and compressed size still zero, and no descriptor flag; the real values are
  // written into the header afterwards.
  Written entry{name, 0, 8, 0, 0, 0, size, offset_};
  write_local_header(entry);
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    broken("deflateInit2");
  }
  std::vector<std::uint8_t> in(256 * 1024);
  std::string out(256 * 1024, '\0');
  std::uint32_t crc = 0;
  std::uint64_t done = 0;
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    // Takes up to 256 KiB each round. For 600 KiB the rounds are 256, 256 and 88 KiB, and the last
    // one sets Z_FINISH. A size of 0 finishes in the first round.
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(in.size(), size - done));
    // The generator fills the span with the bytes that belong at offset `done`.
    generate(done, std::span<std::uint8_t>(in.data(), take));
    crc = static_cast<std::uint32_t>(crc32_z(crc, in.data(), take));
    done += take;
    flush = done == size ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = in.data();
    stream.avail_in = static_cast<uInt>(take);
    // Deflate is called until it leaves room in out; a full buffer may mean more output is
    // pending.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      put(out.substr(0, out.size() - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  entry.compressed = stream.total_out;
  entry.crc = crc;
  deflateEnd(&stream);
  // Fill in the local header's CRC and sizes now that they are known.
  std::string fields;
  le(fields, crc, 4);
  le(fields, entry.compressed, 4);
  le(fields, entry.uncompressed, 4);
  // 0xFFFFFFFF is the value finish writes as the zip64 marker, so only smaller values fit the
  // 4-byte fields.
  if (entry.compressed > 0xFFFFFFFEu || entry.uncompressed > 0xFFFFFFFEu) broken("entry too big");
  // 14 skips the signature (4), version, flags, method, time and date (2 each) to reach the CRC.
  // fwrite bypasses put, so offset_ stays the file's length.
  std::fseek(file_, static_cast<long>(entry.offset + 14), SEEK_SET);
  std::fwrite(fields.data(), 1, fields.size(), file_);
  // Returns to the end so later writes append.
  std::fseek(file_, 0, SEEK_END);
  written_.push_back(entry);
}

void ZipWriter::finish(const ZipLayout& layout) {
  // An empty central_order means written order, 0 to n-1. Otherwise entries may be reordered,
  // repeated or left out, and at() throws on an index past written_.
  std::vector<std::size_t> order = layout.central_order;
  if (order.empty()) {
    order.resize(written_.size());
    std::iota(order.begin(), order.end(), 0);
  }
  std::uint64_t directory_offset = offset_;
  for (std::size_t index : order) {
    const Written& entry = written_.at(index);
    std::string extra;
    // The zip64 extra field, tag 1 and length 24, holds three 8-byte values.
    if (layout.zip64) {
      le(extra, 0x0001, 2);
      le(extra, 24, 2);
      le(extra, entry.uncompressed, 8);
      le(extra, entry.compressed, 8);
      le(extra, entry.offset, 8);
    }
    // In zip64 mode the 4-byte fields hold 0xFFFFFFFF, so readers take the values from the extra
    // field.
    auto field = [&](std::uint64_t value) { return layout.zip64 ? 0xFFFFFFFFu : value; };
    std::string header;
    le(header, 0x02014b50, 4);
    le(header, 0x031E, 2);  // made by Unix, version 3.0
    // Version needed: 45 for zip64, else 20.
    le(header, layout.zip64 ? 45 : 20, 2);
    le(header, entry.flags, 2);
    le(header, entry.method, 2);
    le(header, 0x0000, 2);
    le(header, 0x5821, 2);
    le(header, entry.crc, 4);
    le(header, field(entry.compressed), 4);
    le(header, field(entry.uncompressed), 4);
    le(header, entry.name.size(), 2);
    le(header, extra.size(), 2);
    le(header, 0, 2);  // comment
    le(header, 0, 2);  // disk
    le(header, 0, 2);  // internal attributes
    le(header, entry.attributes, 4);
    le(header, field(entry.offset), 4);
    put(header + entry.name + extra);
  }
  // The directory's size is everything written since directory_offset; its entry count is the
  // order's length, repeats included.
  std::uint64_t directory_size = offset_ - directory_offset;
  std::uint64_t count = order.size();
  if (layout.zip64) {
    std::uint64_t record_offset = offset_;
    std::string record;
    le(record, 0x06064b50, 4);
    // 44 counts the bytes after this field: 2+2+4+4+8+8+8+8.
    le(record, 44, 8);
    le(record, 45, 2);
    le(record, 45, 2);
    le(record, 0, 4);
    le(record, 0, 4);
    le(record, count, 8);
    le(record, count, 8);
    le(record, directory_size, 8);
    le(record, directory_offset, 8);
    // The locator records the zip64 record's offset and a total of one disk.
    le(record, 0x07064b50, 4);
    le(record, 0, 4);
    le(record, record_offset, 8);
    le(record, 1, 4);
    put(record);
  }
  std::string end;
  le(end, 0x06054b50, 4);
  le(end, 0, 2);
  le(end, 0, 2);
  // With zip64 the end record's counts, size and offset all carry marker values.
  le(end, layout.zip64 ? 0xFFFF : count, 2);
  le(end, layout.zip64 ? 0xFFFF : count, 2);
  le(end, layout.zip64 ? 0xFFFFFFFFu : directory_size, 4);
  le(end, layout.zip64 ? 0xFFFFFFFFu : directory_offset, 4);
  le(end, 0, 2);
  put(end);
  // A failing close throws. Clearing file_ stops the destructor from closing the file again.
  if (std::fclose(file_) != 0) broken("close");
  file_ = nullptr;
}

// Adds every entry in order, then finishes with the given layout.
void write_zip(const std::filesystem::path& path, const std::vector<ZipEntrySpec>& entries,
               const ZipLayout& layout) {
  ZipWriter writer(path);
  for (const ZipEntrySpec& entry : entries) writer.add(entry);
  writer.finish(layout);
}

}  // namespace vesko::testing
