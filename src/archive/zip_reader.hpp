// The zip format, shared by every part that unpacks an archive (the
// install's extraction routines, the Java runtime). It only reads: writing
// files is its callers' business.
//
// Reads zip archives: the central directory (zip64 included, names in UTF-8
// or CP437), then one entry at a time, streaming its decompressed data to a
// sink while checking its size and CRC-32. Encrypted entries are refused when
// they are opened, before anything is written for them; an archive whose
// entries overlap is refused when it is opened. Entries are listed in
// central-directory order; data is found through each local header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/byte_streams.hpp"
#include "archive/entry_decoders.hpp"
#include "core/result.hpp"

namespace vesko::archive {

struct ZipEntry {
  std::string name;  // UTF-8: as stored when flagged UTF-8, else decoded from CP437
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;  // already corrected for data before the archive

  bool encrypted() const;
  // No compressed bytes and nothing declared: an empty file, whatever the
  // method says.
  bool empty() const;
};

class ZipReader;

// An entry that passed the checks of opening; its data is not read yet.
class ZipEntryReader {
 public:
  const ZipEntry& entry() const { return *entry_; }
  // Where the entry's compressed data starts in the archive file.
  std::uint64_t data_offset() const { return data_offset_; }
  // Streams the decompressed data to `sink`; fails when the data is corrupt
  // or its size or CRC-32 differ from the directory's.
  Status copy_to(ByteSink& sink);

 private:
  friend class ZipReader;
  ZipEntryReader(ZipReader& reader, const ZipEntry& entry, std::uint64_t data_offset)
      : reader_(&reader), entry_(&entry), data_offset_(data_offset) {}
  ZipReader* reader_;
  const ZipEntry* entry_;
  std::uint64_t data_offset_;
};

class ZipReader {
 public:
  // Opens the file (failing with the system's text) and reads its directory
  // (failing with a text of this reader).
  static Result<ZipReader> open(const std::filesystem::path& path);

  ZipReader(ZipReader&& other) noexcept;
  ZipReader& operator=(ZipReader&&) = delete;
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;
  ~ZipReader();

  const std::vector<ZipEntry>& entries() const { return entries_; }

  // Checks that entry `index` can be read (not encrypted, a known method, a
  // local header in place, data inside the file).
  Result<ZipEntryReader> open_entry(std::size_t index);

 private:
  friend class ZipEntryReader;
  ZipReader(int fd, std::uint64_t size) : fd_(fd), file_size_(size) {}
  Status read_directory();
  Status check_entries_apart();
  Status read_at(std::uint64_t offset, std::uint8_t* data, std::size_t size);

  int fd_ = -1;
  std::uint64_t file_size_ = 0;
  std::vector<ZipEntry> entries_;
  std::vector<std::uint8_t> input_buffer_;
  DecoderScratch scratch_;
};

}  // namespace vesko::archive
