// A small zip writer for tests and benchmarks: entries compressed with the
// real libraries (stored, Deflate, bzip2, LZMA, XZ, Zstandard), raw names and
// flags, data descriptors, forced zip64, a central directory in any order,
// deliberate faults (a wrong CRC), and large generated entries streamed to
// disk without holding them in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vesko::testing {

struct ZipEntrySpec {
  ZipEntrySpec(std::string entry_name, std::string entry_data, std::uint16_t entry_method = 8)
      : name(std::move(entry_name)), data(std::move(entry_data)), method(entry_method) {}
  ZipEntrySpec& with_flags(std::uint16_t flags) {
    extra_flags |= flags;
    return *this;
  }
  ZipEntrySpec& with_data_descriptor() {
    data_descriptor = true;
    return *this;
  }

  std::string name;  // stored bytes, unchanged
  std::string data;
  std::uint16_t method = 8;
  std::optional<std::uint16_t>
      declared_method;            // written instead of `method` (the data stays stored)
  std::uint16_t extra_flags = 0;  // OR-ed into the general-purpose flags (bit 11: UTF-8 name)
  bool data_descriptor = false;
  std::optional<std::uint64_t> declared_size;  // a wrong uncompressed size in both headers
  std::optional<std::uint32_t> crc_override;   // a wrong CRC-32 in both headers
  std::uint32_t external_attributes = 0;       // e.g. (0120777u << 16) for a Unix link
};

struct ZipLayout {
  bool zip64 = false;
  // The order of the central directory records, as indexes of the entries in
  // the order they were added (an index may repeat); empty: the same order.
  std::vector<std::size_t> central_order;
};

// The raw compressed form of `data` as zip stores it for `method`.
std::string compress_for_zip(std::uint16_t method, const std::string& data);

class ZipWriter {
 public:
  explicit ZipWriter(const std::filesystem::path& path);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  void add(const ZipEntrySpec& entry);
  // A Deflate entry of `size` bytes made by `generate(offset, chunk)`, which
  // fills `chunk` with the bytes at `offset`; streamed, never held whole.
  void add_generated(const std::string& name, std::uint64_t size,
                     const std::function<void(std::uint64_t, std::span<std::uint8_t>)>& generate,
                     int level = 6);
  // Writes the central directory and closes the file.
  void finish(const ZipLayout& layout = {});

 private:
  struct Written {
    std::string name;
    std::uint16_t flags, method;
    std::uint32_t crc, attributes;
    std::uint64_t compressed, uncompressed, offset;
  };
  void write_local_header(const Written& entry);
  void put(const std::string& bytes);

  std::FILE* file_;
  std::uint64_t offset_ = 0;
  std::vector<Written> written_;
};

// Writes a whole archive at once.
void write_zip(const std::filesystem::path& path, const std::vector<ZipEntrySpec>& entries,
               const ZipLayout& layout = {});

}  // namespace vesko::testing
