/*
 * Reads a zip archive through pread on one file descriptor. open finds the end record at the
 * file's tail, switches to the zip64 end record when a locator precedes it, reads the whole
 * central directory into memory, turns each record into a ZipEntry, and refuses the archive if any
 * two entries' byte spans overlap. open_entry checks one entry and reads its local header to learn
 * where the data begins. ZipEntryReader::copy_to then streams that data through EntryDataSource,
 * decode_entry_data and CheckingSink into the caller's sink. The input buffer and decoder scratch
 * belong to the reader and are reused by each copy_to, and a ZipEntryReader keeps pointers to the
 * reader and one of its entries, so the reader must stay in place while it is used.
 */
#include "archive/zip_reader.hpp"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "archive/entry_decoders.hpp"
#include "core/os_error.hpp"
#include "core/utf8.hpp"

namespace vesko::archive {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kDigitalSignature = 0x05054b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
// Fixed parts of each record; the variable-length name, extra and comment fields follow them.
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// Any of these three flag bits, or method 99, makes ZipEntry::encrypted refuse the entry.
constexpr std::uint16_t kFlagEncrypted = 1u << 0;
constexpr std::uint16_t kFlagStrongEncryption = 1u << 6;
constexpr std::uint16_t kFlagUtf8 = 1u << 11;
constexpr std::uint16_t kFlagMaskedHeaders = 1u << 13;
constexpr std::uint16_t kMethodAes = 99;
constexpr std::uint16_t kExtraZip64 = 0x0001;
constexpr std::uint16_t kExtraUnicodePath = 0x7075;

// Zip fields are little-endian: the bytes 0x34 0x12 give 0x1234, and u32 and u64 build on u16 the
// same way.
std::uint16_t u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(u16(p)) | (static_cast<std::uint32_t>(u16(p + 2)) << 16);
}
std::uint64_t u64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(u32(p)) | (static_cast<std::uint64_t>(u32(p + 4)) << 32);
}

Error corrupt(const std::string& detail) {
  return fail("Corrupt zip archive: " + detail);
}

std::string quoted(const ZipEntry& entry) {
  return "\"" + entry.name + "\"";
}

std::string hex32(std::uint32_t value) {
  // "0x" plus eight hex digits plus the terminating NUL fills the 11 bytes exactly.
  char text[11];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// Code page 437, the zip format's default for names, from 0x80 up; the lower
// half is read as ASCII.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Writes the two-byte form below 0x800 and the three-byte form above it, with no one-byte branch,
// so callers pass only code points from 0x80 up. For example, 0x2500 becomes 0xE2 0x94 0x80.
void append_utf8(std::string& out, char16_t code_point) {
  if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
  }
  out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
}

// Bytes below 0x80 are copied as they are. Higher bytes are looked up in the table and can grow to
// two or three bytes, so the reservation is only a lower bound.
std::string decode_cp437(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (char c : raw) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text.push_back(c);
    } else {
      append_utf8(text, kCp437High[byte - 0x80]);
    }
  }
  return text;
}

// The extra fields of a central header that change how the entry is read.
Status apply_extra_fields(const std::uint8_t* extra, std::size_t size, std::string_view raw_name,
                          ZipEntry& entry) {
  std::size_t pos = 0;
  // Each field is a 2-byte id and a 2-byte length followed by that many bytes of data. A field
  // whose id matches but whose data is too short for the checks below is skipped like any other.
  while (pos + 4 <= size) {
    std::uint16_t id = u16(extra + pos);
    std::uint16_t length = u16(extra + pos + 2);
    const std::uint8_t* data = extra + pos + 4;
    if (pos + 4 + length > size) break;  // a cut-off trailing field is ignored, as most readers do
    if (id == kExtraZip64) {
      // Only the fields whose header value is saturated are present, in this order.
      std::size_t at = 0;
      // The three sizes were already filled from the 32-bit header fields, so 0xFFFFFFFF marks
      // those to replace. For example, with only the offset saturated, the first 8 bytes of the
      // field are the offset.
      for (std::uint64_t* field :
           {&entry.uncompressed_size, &entry.compressed_size, &entry.local_header_offset}) {
        if (*field != 0xFFFFFFFFu) continue;
        if (at + 8 > length) return corrupt("zip64 field of entry " + quoted(entry) + " is short");
        *field = u64(data + at);
        at += 8;
      }
    } else if (id == kExtraUnicodePath && length >= 5 && data[0] == 1) {
      // Info-ZIP's UTF-8 name, valid while it matches the stored name's CRC.
      auto stored_crc = libdeflate_crc32(0, raw_name.data(), raw_name.size());
      if (u32(data + 1) == stored_crc) {
        entry.name = utf8::decode_lossy(
            std::string_view(reinterpret_cast<const char*>(data + 5), length - 5));
      }
    }
    pos += 4 + length;
  }
  return {};
}

// Hands out an entry's compressed bytes, read from the archive in chunks.
class EntryDataSource final : public ByteSource {
 public:
  EntryDataSource(ZipReader& reader, std::uint64_t offset, std::uint64_t size,
                  std::vector<std::uint8_t>& buffer,
                  Status (ZipReader::*read)(std::uint64_t, std::uint8_t*, std::size_t))
      : reader_(reader), offset_(offset), remaining_(size), buffer_(buffer), read_(read) {}

  // An empty Bytes marks the end of the entry's compressed data. Each chunk is a view into the
  // shared buffer, valid only until the next call, and is at most the buffer's size.
  Result<Bytes> next() override {
    if (remaining_ == 0) return Bytes{};
    std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_.size()));
    Status read = (reader_.*read_)(offset_, buffer_.data(), take);
    if (!read) return std::move(read).take_error();
    offset_ += take;
    remaining_ -= take;
    return Bytes(buffer_.data(), take);
  }

 private:
  ZipReader& reader_;
  std::uint64_t offset_;
  std::uint64_t remaining_;
  std::vector<std::uint8_t>& buffer_;
  // A member pointer is taken because read_at is private to ZipReader. copy_to, a friend, passes
  // it in.
  Status (ZipReader::*read_)(std::uint64_t, std::uint8_t*, std::size_t);
};

// Passes decompressed bytes on while counting them and computing their
// CRC-32; refuses more bytes than the entry declares.
class CheckingSink final : public ByteSink {
 public:
  CheckingSink(ByteSink& target, std::uint64_t expected_size)
      : target_(target), expected_size_(expected_size) {}

  // written_ never exceeds expected_size_, so the subtraction cannot wrap. Data past the declared
  // size is refused before it reaches the target or the CRC.
  Status write(Bytes data) override {
    if (data.size() > expected_size_ - written_) {
      oversized_ = true;
      return fail("oversized");
    }
    crc_ = libdeflate_crc32(crc_, data.data(), data.size());  // about 3 times zlib's speed
    written_ += data.size();
    // The CRC and count are updated before the target's result is known, so after a target failure
    // they are not checked; copy_to returns the target's text instead.
    Status written = target_.write(data);
    if (!written) target_failed_ = true;
    return written;
  }

  std::uint64_t written() const { return written_; }
  std::uint32_t crc() const { return crc_; }
  bool oversized() const { return oversized_; }
  bool target_failed() const { return target_failed_; }

 private:
  ByteSink& target_;
  std::uint64_t expected_size_;
  std::uint64_t written_ = 0;
  std::uint32_t crc_ = 0;
  bool oversized_ = false;
  bool target_failed_ = false;
};

}  // namespace

// Only both sizes at zero count. A zip64 entry whose sizes are still saturated before the extra
// field is applied does not.
bool ZipEntry::empty() const {
  return compressed_size == 0 && uncompressed_size == 0;
}

bool ZipEntry::encrypted() const {
  return (flags & (kFlagEncrypted | kFlagStrongEncryption | kFlagMaskedHeaders)) != 0 ||
         method == kMethodAes;
}

Result<ZipReader> ZipReader::open(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor out of child processes.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  struct stat info {};
  // When fstat itself fails, info stays zeroed, so S_ISDIR is false and errno from fstat is
  // reported. A directory opens with O_RDONLY on POSIX, so it is caught here with EISDIR.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    return fail(os_error_text(error));
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  ZipReader reader(fd, static_cast<std::uint64_t>(info.st_size));
  Status directory = reader.read_directory();
  if (!directory) return std::move(directory).take_error();
  return reader;
}

// fd_ becomes -1 in the source so that its destructor does not close the descriptor now owned
// here.
ZipReader::ZipReader(ZipReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      file_size_(other.file_size_),
      entries_(std::move(other.entries_)),
      input_buffer_(std::move(other.input_buffer_)),
      scratch_(std::move(other.scratch_)) {}

ZipReader::~ZipReader() {
  if (fd_ >= 0) ::close(fd_);
}

// Repeats pread until all bytes arrive, since pread may return fewer. EINTR is retried, and a zero
// return means the file is shorter than the offset and size asked for.
Status ZipReader::read_at(std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t got = ::pread(fd_, data, size, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (got == 0) return corrupt("the file ends early");
    data += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return {};
}

Status ZipReader::read_directory() {
  if (file_size_ < kEndRecordSize) return fail("Not a zip archive (the file is too short)");
  // The end record sits at the very end, after a comment of up to 65,535 bytes.
  std::size_t tail_size =
      static_cast<std::size_t>(std::min<std::uint64_t>(file_size_, kEndRecordSize + 0xFFFF));
  std::vector<std::uint8_t> tail(tail_size);
  std::uint64_t tail_start = file_size_ - tail_size;
  Status read = read_at(tail_start, tail.data(), tail_size);
  if (!read) return read;
  std::optional<std::size_t> found;
  // Scans backward over every position where a whole end record fits. The comment length at offset
  // 20 must keep the record inside the tail. A record whose comment ends exactly at the file's end
  // wins; otherwise the highest fitting one is used. A signature inside a comment therefore loses
  // to the true record.
  for (std::size_t i = tail_size - kEndRecordSize + 1; i-- > 0;) {
    if (u32(&tail[i]) != kEndSignature) continue;
    std::size_t end = i + kEndRecordSize + u16(&tail[i + 20]);
    if (end > tail_size) continue;
    if (!found) found = i;
    if (end == tail_size) {
      found = i;
      break;
    }
  }
  if (!found) return fail("Not a zip archive (no end of central directory record)");
  const std::uint8_t* end_record = &tail[*found];
  std::uint64_t end_offset = tail_start + *found;
  std::uint64_t entries_on_disk = u16(end_record + 8);
  std::uint64_t entry_count = u16(end_record + 10);
  std::uint64_t directory_size = u32(end_record + 12);
  std::uint64_t directory_offset = u32(end_record + 16);
  std::uint64_t directory_end = end_offset;

  // The zip64 locator, when present, sits in the 20 bytes just before the end record. Its fields
  // replace the 16- and 32-bit counts, size and offset, which may be saturated.
  if (end_offset >= kZip64LocatorSize) {
    std::array<std::uint8_t, kZip64LocatorSize> locator{};
    Status got = read_at(end_offset - kZip64LocatorSize, locator.data(), locator.size());
    if (!got) return got;
    if (u32(locator.data()) == kZip64LocatorSignature) {
      // The zip64 end record normally sits right before its locator; its
      // stated offset is tried too, for writers that leave a gap.
      std::array<std::uint8_t, kZip64EndRecordSize> record{};
      std::vector<std::uint64_t> candidates;
      if (end_offset >= kZip64LocatorSize + kZip64EndRecordSize) {
        candidates.push_back(end_offset - kZip64LocatorSize - kZip64EndRecordSize);
      }
      candidates.push_back(u64(locator.data() + 8));
      bool have_record = false;
      for (std::uint64_t at : candidates) {
        // Written as a subtraction so that a huge offset from the locator cannot wrap around.
        if (at > file_size_ || file_size_ - at < kZip64EndRecordSize) continue;
        got = read_at(at, record.data(), record.size());
        if (!got) return got;
        if (u32(record.data()) == kZip64EndSignature) {
          have_record = true;
          directory_end = at;
          break;
        }
      }
      if (!have_record) return corrupt("zip64 end of central directory record not found");
      entries_on_disk = u64(record.data() + 24);
      entry_count = u64(record.data() + 32);
      directory_size = u64(record.data() + 40);
      directory_offset = u64(record.data() + 48);
    }
  }
  // The number of entries on this disk differs from the total only when the archive is split over
  // several files.
  if (entries_on_disk != entry_count) return fail("Multi-part zip archives are not supported");
  // This guarantees directory_end - directory_size - directory_offset below is not negative.
  if (directory_size > directory_end || directory_offset > directory_end - directory_size) {
    return corrupt("the central directory lies outside the file");
  }
  // Data before the archive (a self-extracting stub) shifts every offset.
  std::uint64_t bias = directory_end - directory_size - directory_offset;
  std::vector<std::uint8_t> directory(static_cast<std::size_t>(directory_size));
  read = read_at(directory_offset + bias, directory.data(), directory.size());
  if (!read) return read;

  // Each central header takes at least 46 bytes. This bounds the count before reserve, so a large
  // stated count cannot force a large allocation.
  if (entry_count > directory_size / kCentralHeaderSize) {
    return corrupt("the central directory is shorter than its entry count");
  }
  entries_.reserve(static_cast<std::size_t>(entry_count));
  std::size_t pos = 0;
  // The directory may end with a digital signature record, which is not an entry, so parsing stops
  // there or at the end of the bytes.
  while (pos + 4 <= directory.size() && u32(&directory[pos]) != kDigitalSignature) {
    const std::uint8_t* header = &directory[pos];
    if (pos + kCentralHeaderSize > directory.size() || u32(header) != kCentralHeaderSignature) {
      return corrupt("bad central directory record " + std::to_string(entries_.size() + 1));
    }
    std::size_t name_size = u16(header + 28);
    std::size_t extra_size = u16(header + 30);
    std::size_t comment_size = u16(header + 32);
    std::size_t record_size = kCentralHeaderSize + name_size + extra_size + comment_size;
    if (pos + record_size > directory.size()) {
      return corrupt("central directory record " + std::to_string(entries_.size() + 1) +
                     " is cut off");
    }
    ZipEntry entry;
    entry.flags = u16(header + 8);
    entry.method = u16(header + 10);
    entry.crc32 = u32(header + 16);
    entry.compressed_size = u32(header + 20);
    entry.uncompressed_size = u32(header + 24);
    entry.local_header_offset = u32(header + 42);
    std::string_view raw_name(reinterpret_cast<const char*>(header + kCentralHeaderSize),
                              name_size);
    // The Info-ZIP Unicode path field, if valid, overrides this name inside apply_extra_fields.
    entry.name =
        (entry.flags & kFlagUtf8) != 0 ? utf8::decode_lossy(raw_name) : decode_cp437(raw_name);
    Status extra =
        apply_extra_fields(header + kCentralHeaderSize + name_size, extra_size, raw_name, entry);
    if (!extra) return extra;
    // Compared before the bias is added: a local header must start before the central directory in
    // the archive's own offsets.
    if (entry.local_header_offset > directory_offset) {
      return corrupt("entry " + quoted(entry) + " lies outside the archive");
    }
    entry.local_header_offset += bias;
    entries_.push_back(std::move(entry));
    pos += record_size;
  }
  // A count of 0xFFFF is the saturated 16-bit value and is not compared, since more entries than
  // that may follow.
  if (entries_.size() != entry_count && entry_count != 0xFFFF) {
    return corrupt("the central directory holds " + std::to_string(entries_.size()) +
                   " entries instead of " + std::to_string(entry_count));
  }
  return check_entries_apart();
}

// Several records pointing into the same bytes are the classic way to make a
// small archive write far more than its size; such an archive is refused as
// a whole, before any entry is read. An entry spans its local header and its
// data; where the local header cannot be read, the span counts a bare header
// (opening that entry fails anyway).
Status ZipReader::check_entries_apart() {
  struct Span {
    std::uint64_t begin, end;
    std::size_t index;
  };
  // Keeps a huge offset or size from wrapping to a small end that would hide an overlap.
  auto saturated_add = [](std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
  };
  std::vector<Span> spans;
  spans.reserve(entries_.size());
  std::array<std::uint8_t, kLocalHeaderSize> header{};
  for (std::size_t index = 0; index < entries_.size(); ++index) {
    const ZipEntry& entry = entries_[index];
    std::uint64_t header_end = saturated_add(entry.local_header_offset, kLocalHeaderSize);
    if (header_end <= file_size_) {
      Status read = read_at(entry.local_header_offset, header.data(), header.size());
      if (!read) return read;
      if (u32(header.data()) == kLocalHeaderSignature) {
        // The local header's own name and extra lengths, at offsets 26 and 28, can differ from the
        // central record's. The span follows the local header, as open_entry does.
        header_end += u16(&header[26]) + u16(&header[28]);
      }
    }
    spans.push_back(
        {entry.local_header_offset, saturated_add(header_end, entry.compressed_size), index});
  }
  // After sorting by start, a span overlaps an earlier one exactly when it starts before the
  // largest end seen so far. For example, [0, 100) followed by [50, 80) is refused even if a span
  // in between ended earlier.
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.begin < b.begin; });
  const Span* furthest = nullptr;
  for (const Span& span : spans) {
    if (furthest != nullptr && span.begin < furthest->end) {
      // Names the two entries in directory order, whichever span comes first in the file.
      const auto [first, second] = std::minmax(furthest->index, span.index);
      return corrupt("entries " + quoted(entries_[first]) + " and " + quoted(entries_[second]) +
                     " overlap");
    }
    if (furthest == nullptr || span.end > furthest->end) furthest = &span;
  }
  return {};
}

Result<ZipEntryReader> ZipReader::open_entry(std::size_t index) {
  const ZipEntry& entry = entries_.at(index);
  if (entry.encrypted()) {
    return fail("Zip entry " + quoted(entry) + " is encrypted, which is not supported");
  }
  // An empty entry is let through with any method, since copy_to never decodes it.
  if (!is_supported_method(entry.method) && !entry.empty()) {
    return fail("Zip entry " + quoted(entry) + " uses compression method " +
                std::to_string(entry.method) + ", which is not supported");
  }
  std::array<std::uint8_t, kLocalHeaderSize> header{};
  if (entry.local_header_offset + kLocalHeaderSize > file_size_) {
    return corrupt("entry " + quoted(entry) + " lies outside the file");
  }
  Status read = read_at(entry.local_header_offset, header.data(), header.size());
  if (!read) return std::move(read).take_error();
  if (u32(header.data()) != kLocalHeaderSignature) {
    return corrupt("local header of entry " + quoted(entry) + " not found");
  }
  // The data follows the local header's name and extra fields, whose lengths may differ from the
  // central record's.
  std::uint64_t data_offset =
      entry.local_header_offset + kLocalHeaderSize + u16(&header[26]) + u16(&header[28]);
  // Ordered so that file_size_ - data_offset is computed only when it cannot wrap.
  if (data_offset > file_size_ || entry.compressed_size > file_size_ - data_offset) {
    return corrupt("data of entry " + quoted(entry) + " is cut off");
  }
  return ZipEntryReader(*this, entry, data_offset);
}

Status ZipEntryReader::copy_to(ByteSink& sink) {
  const ZipEntry& entry = *entry_;
  ZipReader& reader = *reader_;
  // The buffer is sized on first use and then reused for every entry read through this reader.
  if (reader.input_buffer_.empty()) reader.input_buffer_.resize(kStreamChunkSize);
  EntryDataSource source(reader, data_offset_, entry.compressed_size, reader.input_buffer_,
                         &ZipReader::read_at);
  CheckingSink checking(sink, entry.uncompressed_size);
  // window_limit keeps its default of kMaxDecoderWindow.
  EntryCoding coding{entry.method, entry.flags, entry.uncompressed_size};
  // Some writers store an empty file as no bytes at all, whatever the method.
  Status decoded =
      entry.empty() ? Status{} : decode_entry_data(coding, source, checking, reader.scratch_);
  // The checks run in this order because a refused oversized write or a failed sink makes the
  // decoder fail too. Its generic text would hide the real cause, so those two cases are reported
  // first.
  if (checking.target_failed()) return decoded;  // the sink's own text, unchanged
  if (checking.oversized()) {
    return fail("Zip entry " + quoted(entry) + " holds more data than its declared size");
  }
  if (!decoded) return fail("Zip entry " + quoted(entry) + ": " + decoded.error());
  // The decoder can finish cleanly yet produce fewer bytes than declared, which only this count
  // reveals.
  if (checking.written() != entry.uncompressed_size) {
    return fail("Zip entry " + quoted(entry) + " holds less data than its declared size");
  }
  // An empty entry reaches here with a CRC of 0 from no data, so its stored CRC-32 must also be 0.
  if (checking.crc() != entry.crc32) {
    return fail("CRC-32 mismatch in zip entry " + quoted(entry) + " (expected " +
                hex32(entry.crc32) + ", got " + hex32(checking.crc()) + ")");
  }
  return {};
}

}  // namespace vesko::archive
