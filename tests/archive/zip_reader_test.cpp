/*
 * Tests ZipReader end to end. Archives are built in a temporary folder with testing::write_zip or
 * taken from committed fixtures, then opened with ZipReader::open. Each entry is read through
 * read_entry, which opens it and copies it into a StringSink. ZipEntrySpec fields such as
 * declared_method, declared_size and crc_override write headers that disagree with the stored
 * bytes. This exercises the reader's checks on methods, sizes, CRC, encryption, overlapping
 * entries and decoder memory alongside ordinary reads. Error texts are compared exactly or as
 * prefixes or substrings, so rewording a message breaks these tests.
 */
#include "archive/zip_reader.hpp"

#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <random>
#include <string>
#include <vector>

#include "archive/archive_test_support.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace vesko::archive {
namespace {

using test::StringSink;

using ScratchFolder = testing::TempDir;
using testing::ZipEntrySpec;

// Larger than one read chunk, partly compressible, partly noise.
std::string sample_data(std::size_t size, unsigned seed) {
  // The seed makes each data set reproducible; callers pass a different one per entry.
  std::mt19937 random(seed);
  std::string data;
  while (data.size() < size) {
    // Each round adds a compressible text line and then 16 random bytes, so the data compresses
    // only partly.
    data += "line " + std::to_string(data.size() % 9973) + " of the sample text\n";
    for (int i = 0; i < 16; ++i) data.push_back(static_cast<char>(random() & 0xFF));
  }
  data.resize(size);
  return data;
}

// Returns the first failure, whether from opening the entry or from copying it.
Result<std::string> read_entry(ZipReader& reader, std::size_t index) {
  Result<ZipEntryReader> entry = reader.open_entry(index);
  if (!entry) return std::move(entry).take_error();
  StringSink sink;
  Status copied = entry->copy_to(sink);
  if (!copied) return std::move(copied).take_error();
  return sink.text;
}

TEST(ZipReader, ReadsEveryMethodByteForByte) {
  ScratchFolder folder;
  std::vector<ZipEntrySpec> specs;
  // The zip method numbers for stored, Deflate, bzip2, LZMA, Zstandard and XZ. Each entry gets
  // 300,000 bytes seeded by its method.
  for (std::uint16_t method : {0, 8, 12, 14, 93, 95}) {
    specs.push_back({"method-" + std::to_string(method), sample_data(300'000, method), method});
  }
  // An empty Deflate entry alongside the large ones.
  specs.push_back({"empty", "", 8});
  testing::write_zip(folder / "all.zip", specs);

  Result<ZipReader> reader = ZipReader::open(folder / "all.zip");
  ASSERT_TRUE(reader.ok()) << reader.error();
  ASSERT_EQ(reader->entries().size(), specs.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    Result<std::string> data = read_entry(*reader, i);
    ASSERT_TRUE(data.ok()) << specs[i].name << ": " << data.error();
    EXPECT_TRUE(*data == specs[i].data) << specs[i].name;
  }
}

TEST(ZipReader, ReadsDeflate64WithDistancesBeyond32KiB) {
  Result<ZipReader> reader = ZipReader::open(test::fixture("deflate64.zip"));
  ASSERT_TRUE(reader.ok()) << reader.error();
  ASSERT_EQ(reader->entries().size(), 1u);
  // Method 9 is Deflate64.
  EXPECT_EQ(reader->entries()[0].method, 9);
  Result<std::string> data = read_entry(*reader, 0);
  ASSERT_TRUE(data.ok()) << data.error();
  EXPECT_TRUE(*data == test::far_distance_text());
}

TEST(ZipReader, FailsCleanlyOnDamagedDeflate64Data) {
  std::string archive = testing::read_file(test::fixture("deflate64.zip"));
  Result<ZipReader> original = ZipReader::open(test::fixture("deflate64.zip"));
  ASSERT_TRUE(original.ok());
  Result<ZipEntryReader> entry = original->open_entry(0);
  ASSERT_TRUE(entry.ok());
  // The flips are kept inside the compressed data, so the headers still parse and ZipReader::open
  // must succeed.
  const std::size_t data_start = entry->data_offset();
  const std::size_t data_size = entry->entry().compressed_size;
  ScratchFolder folder;
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    std::string damaged = archive;
    for (int flips = 0; flips < 3; ++flips) {
      // 1 + random() % 255 is never zero, so each XOR changes its byte. Two flips may hit the same
      // byte.
      damaged[data_start + random() % data_size] ^= static_cast<char>(1 + random() % 255);
    }
    testing::write_file(folder / "damaged.zip", damaged);
    Result<ZipReader> reader = ZipReader::open(folder / "damaged.zip");
    ASSERT_TRUE(reader.ok());
    Result<std::string> data = read_entry(*reader, 0);
    // A damaged entry may fail, but if it reads at all it must read back exactly the original
    // text.
    if (data.ok()) {
      EXPECT_TRUE(*data == test::far_distance_text());
    }
  }
}

TEST(ZipReader, ReadsZip64RecordsAndDataDescriptors) {
  ScratchFolder folder;
  std::vector<ZipEntrySpec> specs = {
      ZipEntrySpec("a.txt", sample_data(70'000, 1), 8).with_data_descriptor(),
      ZipEntrySpec("b.txt", "bee", 0).with_data_descriptor(),
  };
  testing::ZipLayout layout;
  // The archive is written with zip64 records, and each entry size comes from its data descriptor.
  layout.zip64 = true;
  testing::write_zip(folder / "z64.zip", specs, layout);
  Result<ZipReader> reader = ZipReader::open(folder / "z64.zip");
  ASSERT_TRUE(reader.ok()) << reader.error();
  ASSERT_EQ(reader->entries().size(), 2u);
  EXPECT_EQ(reader->entries()[0].uncompressed_size, 70'000u);
  for (std::size_t i = 0; i < 2; ++i) {
    Result<std::string> data = read_entry(*reader, i);
    ASSERT_TRUE(data.ok()) << data.error();
    EXPECT_TRUE(*data == specs[i].data);
  }
}

TEST(ZipReader, ListsEntriesInCentralDirectoryOrder) {
  ScratchFolder folder;
  testing::ZipLayout layout;
  // The central directory lists the third local entry first, then the first, then the second.
  layout.central_order = {2, 0, 1};
  testing::write_zip(folder / "order.zip",
                     {{"first", "1", 8}, {"second", "2", 0}, {"third", "3", 12}}, layout);
  Result<ZipReader> reader = ZipReader::open(folder / "order.zip");
  ASSERT_TRUE(reader.ok()) << reader.error();
  std::vector<std::string> names;
  std::string contents;
  for (std::size_t i = 0; i < reader->entries().size(); ++i) {
    names.push_back(reader->entries()[i].name);
    contents += *read_entry(*reader, i);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"third", "first", "second"}));
  // "312" shows that each directory record leads to its own entry's data, not to the data in local
  // order.
  EXPECT_EQ(contents, "312");
}

TEST(ZipReader, DecodesNamesAsCp437UnlessFlaggedUtf8) {
  ScratchFolder folder;
  // Without flag 0x800 the bytes are CP437 (0x82 is é, 0x9c is £). With it they are UTF-8, where
  // an invalid 0xff becomes U+FFFD. Backslashes are kept as they are.
  testing::write_zip(folder / "names.zip",
                     {
                         {"caf\x82 \x9c.txt", "", 0},
                         ZipEntrySpec("caf\xc3\xa9.txt", "", 0).with_flags(0x800),
                         ZipEntrySpec("bad\xff.txt", "", 0).with_flags(0x800),
                         {"back\\slash\\", "", 0},
                     });
  Result<ZipReader> reader = ZipReader::open(folder / "names.zip");
  ASSERT_TRUE(reader.ok()) << reader.error();
  EXPECT_EQ(reader->entries()[0].name, "caf\xc3\xa9 \xc2\xa3.txt");
  EXPECT_EQ(reader->entries()[1].name, "caf\xc3\xa9.txt");
  EXPECT_EQ(reader->entries()[2].name, "bad\xef\xbf\xbd.txt");
  EXPECT_EQ(reader->entries()[3].name, "back\\slash\\");
}

TEST(ZipReader, RefusesEncryptedEntriesWhenOpeningThem) {
  // In each fixture, entry 0 is readable and entry 1, "secret.txt", is encrypted. Listing the
  // archive succeeds; only opening the encrypted entry fails.
  for (const char* name : {"aes.zip", "zipcrypto.zip"}) {
    Result<ZipReader> reader = ZipReader::open(test::fixture(name));
    ASSERT_TRUE(reader.ok()) << name << ": " << reader.error();
    ASSERT_EQ(reader->entries().size(), 2u);
    EXPECT_TRUE(read_entry(*reader, 0).ok()) << name;
    Result<ZipEntryReader> secret = reader->open_entry(1);
    ASSERT_FALSE(secret.ok()) << name;
    EXPECT_EQ(secret.error(), "Zip entry \"secret.txt\" is encrypted, which is not supported");
  }
}

TEST(ZipReader, ChecksCrcAndSizeOfEveryMethod) {
  ScratchFolder folder;
  std::vector<ZipEntrySpec> specs;
  for (std::uint16_t method : {0, 8, 12, 14, 93, 95}) {
    ZipEntrySpec wanted{"bad-" + std::to_string(method), "some text to check", method};
    // Every entry claims the same wrong CRC. The check below is a prefix match, because the
    // computed CRC follows "got 0x".
    wanted.crc_override = 0x12345678;
    specs.push_back(wanted);
  }
  testing::write_zip(folder / "crc.zip", specs);
  Result<ZipReader> reader = ZipReader::open(folder / "crc.zip");
  ASSERT_TRUE(reader.ok()) << reader.error();
  for (std::size_t i = 0; i < specs.size(); ++i) {
    Result<std::string> data = read_entry(*reader, i);
    ASSERT_FALSE(data.ok()) << specs[i].name;
    EXPECT_EQ(data.error().rfind("CRC-32 mismatch in zip entry \"" + specs[i].name +
                                     "\" (expected 0x12345678, got 0x",
                                 0),
              0u)
        << data.error();
  }
}

TEST(ZipReader, RefusesUnsupportedMethods) {
  ScratchFolder folder;
  ZipEntrySpec ppmd{"ppmd.bin", "data", 0};
  // The bytes are stored as they are, but the header names method 98. Opening fails before any
  // data is read.
  ppmd.declared_method = 98;
  testing::write_zip(folder / "ppmd.zip", {ppmd});
  Result<ZipReader> reader = ZipReader::open(folder / "ppmd.zip");
  ASSERT_TRUE(reader.ok());
  Result<ZipEntryReader> entry = reader->open_entry(0);
  ASSERT_FALSE(entry.ok());
  EXPECT_EQ(entry.error(),
            "Zip entry \"ppmd.bin\" uses compression method 98, which is not supported");
}

TEST(ZipReader, RefusesWhatIsNotAZipArchive) {
  ScratchFolder folder;
  // Covers an HTML page with no end record, a file too short to hold one, a missing path and a
  // directory. The last two give the OS error text with its errno.
  testing::write_file(folder / "page.zip", "<html><body>502 Bad Gateway</body></html>\n");
  Result<ZipReader> html = ZipReader::open(folder / "page.zip");
  ASSERT_FALSE(html.ok());
  EXPECT_EQ(html.error(), "Not a zip archive (no end of central directory record)");

  testing::write_file(folder / "tiny.zip", "PK");
  EXPECT_EQ(ZipReader::open(folder / "tiny.zip").error(),
            "Not a zip archive (the file is too short)");
  EXPECT_EQ(ZipReader::open(folder / "missing.zip").error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(ZipReader::open(folder.path()).error(), "Is a directory (os error 21)");
}

TEST(ZipReader, ReportsTruncatedData) {
  ScratchFolder folder;
  std::string text = sample_data(100'000, 3);
  testing::write_zip(folder / "whole.zip", {{"a.txt", text, 8}});
  std::string whole = testing::read_file(folder / "whole.zip");

  // Cut off before the directory: no archive at all.
  testing::write_file(folder / "cut.zip", whole.substr(0, whole.size() / 2));
  // Cutting the file in half loses the end of central directory record, so open itself fails.
  EXPECT_FALSE(ZipReader::open(folder / "cut.zip").ok());

  // A directory that claims less data than the stream needs.
  std::string shortened = testing::compress_for_zip(8, text);
  // Half a Deflate stream written raw under method 8, with the full size declared. Open succeeds
  // and reading runs out of input.
  shortened.resize(shortened.size() / 2);
  ZipEntrySpec wanted{"a.txt", shortened, 0};
  wanted.declared_method = 8;
  wanted.declared_size = text.size();
  testing::write_zip(folder / "short.zip", {wanted});
  Result<ZipReader> reader = ZipReader::open(folder / "short.zip");
  ASSERT_TRUE(reader.ok()) << reader.error();
  Result<std::string> data = read_entry(*reader, 0);
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(data.error(), "Zip entry \"a.txt\": compressed data ends early");
}

std::uint32_t crc_of(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

TEST(ZipReader, DeflateEntriesReadAlikeWholeOrStreamed) {
  // Entries up to kWholeDeflateLimit are inflated whole, larger ones in
  // chunks; damaged data and sizes that lie read as the streaming inflate
  // reads them.
  const std::string text = sample_data(100'000, 7);
  const std::string at_limit = sample_data(kWholeDeflateLimit, 8);
  const std::string over_limit = sample_data(kWholeDeflateLimit + 1, 9);
  const std::string noise = [] {
    std::mt19937 random(10);
    std::string bytes(1'000'000, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
  }();
  std::string damaged = testing::compress_for_zip(8, text);
  // The first bits set "final" and block type 3, which Deflate reserves.
  damaged[0] = 0x07;  // a final block of the reserved type
  struct Case {
    std::string name;
    std::string packed;
    std::size_t declared;
    const std::string* data;  // what reads back
    std::string error;        // else this failure
  } cases[] = {
      {"whole", testing::compress_for_zip(8, text), text.size(), &text, ""},
      {"at-limit", testing::compress_for_zip(8, at_limit), at_limit.size(), &at_limit, ""},
      {"over-limit", testing::compress_for_zip(8, over_limit), over_limit.size(), &over_limit, ""},
      {"bytes-after-the-stream", testing::compress_for_zip(8, text) + "trailing", text.size(),
       &text, ""},
      {"damaged", damaged, text.size(), nullptr, "invalid Deflate data (invalid block type)"},
      {"longer-than-declared", testing::compress_for_zip(8, text), text.size() / 2, nullptr,
       "holds more data than its declared size"},
      {"shorter-than-declared", testing::compress_for_zip(8, text), text.size() + 1, nullptr,
       "holds less data than its declared size"},
      {"input-beyond-the-declared-size", testing::compress_for_zip(8, noise), 1000, nullptr,
       "holds more data than its declared size"},
  };
  std::vector<ZipEntrySpec> specs;
  for (const Case& c : cases) {
    ZipEntrySpec entry{c.name, c.packed, 0};
    entry.declared_method = 8;
    entry.declared_size = c.declared;
    // Failing cases get text's CRC, so any error they produce comes from the inflate or size
    // checks rather than from a CRC mismatch.
    entry.crc_override = crc_of(c.data ? *c.data : text);
    specs.push_back(std::move(entry));
  }
  ScratchFolder folder;
  testing::write_zip(folder / "deflate.zip", specs);
  Result<ZipReader> reader = ZipReader::open(folder / "deflate.zip");
  ASSERT_TRUE(reader.ok()) << reader.error();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Result<std::string> data = read_entry(*reader, i);
    if (c.data) {
      ASSERT_TRUE(data.ok()) << c.name << ": " << data.error();
      EXPECT_TRUE(*data == *c.data) << c.name;
    } else {
      ASSERT_FALSE(data.ok()) << c.name;
      // A substring match, since the reader puts the entry name before the decoder's message.
      EXPECT_NE(data.error().find(c.error), std::string::npos) << c.name << ": " << data.error();
    }
  }
}

// A Zstandard frame without a content size, so that its header names its
// window, then changed to 2^`window_log` bytes.
std::string zstd_with_window_log(const std::string& data, int window_log) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  // A streamed compression with no pledged size, so the frame is not single-segment and its header
  // carries a window descriptor.
  std::string out(ZSTD_compressBound(data.size()) + 64, '\0');
  ZSTD_outBuffer output{out.data(), out.size(), 0};
  ZSTD_inBuffer input{data.data(), data.size(), 0};
  ZSTD_compressStream2(context, &output, &input, ZSTD_e_continue);
  ZSTD_inBuffer none{nullptr, 0, 0};
  // ZSTD_e_end returns 0 once the frame is fully flushed.
  while (ZSTD_compressStream2(context, &output, &none, ZSTD_e_end) != 0) {
  }
  ZSTD_freeCCtx(context);
  out.resize(output.pos);
  EXPECT_EQ(out[4] & 0x20, 0) << "a single-segment frame names no window";
  // Byte 4 is the frame header descriptor and byte 5 the window descriptor. Its top five bits hold
  // the window log minus 10 and its mantissa is set to zero, so 27 gives 2^27 = 128 MiB.
  out[5] = static_cast<char>((window_log - 10) << 3);
  return out;
}

TEST(ZipReader, BoundsDecoderMemoryWhateverTheHeadersAsk) {
  const std::string text = sample_data(100'000, 5);
  // Stores packed bytes raw under the given method, with text's size and CRC, so an entry that
  // decodes at all must match text.
  auto raw = [&](const std::string& name, std::uint16_t method, std::string packed) {
    ZipEntrySpec entry{name, std::move(packed), 0};
    entry.declared_method = method;
    entry.declared_size = text.size();
    entry.crc_override = crc_of(text);
    return entry;
  };
  ScratchFolder folder;
  testing::write_zip(
      folder / "hostile.zip",
      {
          raw("lzma-4g", 14,
              test::with_lzma_dictionary(testing::compress_for_zip(14, text), 0xFFFFFFFF)),
          raw("xz-4g", 95, test::with_xz_dictionary_code(testing::compress_for_zip(95, text), 40)),
          raw("zstd-128m", 93, zstd_with_window_log(text, 27)),
          raw("zstd-64m", 93, zstd_with_window_log(text, 26)),
      });
  Result<ZipReader> reader = ZipReader::open(folder / "hostile.zip");
  ASSERT_TRUE(reader.ok()) << reader.error();
  struct Case {
    std::size_t index;
    // The 64 MiB Zstandard window is accepted, while 128 MiB is refused against the 64 MiB limit.
    const char* refused;  // nullptr: read whole
  } cases[] = {
      // The dictionary never needs to be larger than the entry.
      {0, nullptr},
      {1,
       "Zip entry \"xz-4g\": the XZ data needs 4097 MiB of memory, more than the 65 MiB allowed"},
      {2,
       "Zip entry \"zstd-128m\": the Zstandard data needs a window larger than the 64 MiB "
       "allowed"},
      {3, nullptr},
  };
  for (const Case& c : cases) {
    Result<std::string> data = read_entry(*reader, c.index);
    const std::string& name = reader->entries()[c.index].name;
    if (c.refused == nullptr) {
      ASSERT_TRUE(data.ok()) << name << ": " << data.error();
      EXPECT_TRUE(*data == text) << name;
    } else {
      ASSERT_FALSE(data.ok()) << name;
      EXPECT_EQ(data.error(), c.refused);
    }
  }
}

TEST(ZipReader, ReadsAnEntryWithNoBytesAsAnEmptyFileWhateverItsMethod) {
  ScratchFolder folder;
  std::vector<ZipEntrySpec> specs;
  // The list includes 9 and 98. Method 98 is refused for an entry with data in
  // RefusesUnsupportedMethods, yet here an entry with no bytes reads as empty.
  for (std::uint16_t method : {0, 8, 9, 12, 14, 93, 95, 98}) {
    ZipEntrySpec entry{"empty-" + std::to_string(method), "", 0};
    entry.declared_method = method;
    specs.push_back(entry);
  }
  testing::write_zip(folder / "empty.zip", specs);
  Result<ZipReader> reader = ZipReader::open(folder / "empty.zip");
  ASSERT_TRUE(reader.ok()) << reader.error();
  for (std::size_t i = 0; i < specs.size(); ++i) {
    Result<std::string> data = read_entry(*reader, i);
    ASSERT_TRUE(data.ok()) << specs[i].name << ": " << data.error();
    EXPECT_EQ(*data, "") << specs[i].name;
  }
}

TEST(ZipReader, RefusesAnArchiveWhoseEntriesOverlap) {
  ScratchFolder folder;
  // Two directory records for the same local header.
  testing::ZipLayout twice;
  // The directory lists local entry 0 twice, so a.txt overlaps itself.
  twice.central_order = {0, 1, 0};
  testing::write_zip(folder / "twice.zip", {{"a.txt", "aaaa", 0}, {"b.txt", "bbbb", 0}}, twice);
  // A record whose data runs on over the next entry's header and data.
  testing::write_zip(folder / "nested.zip", {{"a.txt", "aaaa", 0}, {"b.txt", "bbbb", 0}});
  std::string nested = testing::read_file(folder / "nested.zip");
  std::size_t record = nested.find("PK\x01\x02");
  ASSERT_NE(record, std::string::npos);
  // Offsets 20 and 24 of the first central record are its compressed and uncompressed sizes. Both
  // become 43: a.txt's 4 bytes, b.txt's 30-byte local header, its 5-byte name and its 4 data
  // bytes. So a.txt's data reaches exactly to the end of b.txt's data. Only the low byte is
  // written; the original sizes of 4 leave the upper bytes zero.
  nested[record + 20] = nested[record + 24] = static_cast<char>(4 + 30 + 5 + 4);
  testing::write_file(folder / "nested.zip", nested);

  for (auto [name, refused] : {
           std::pair{"twice.zip", "Corrupt zip archive: entries \"a.txt\" and \"a.txt\" overlap"},
           std::pair{"nested.zip", "Corrupt zip archive: entries \"a.txt\" and \"b.txt\" overlap"},
       }) {
    Result<ZipReader> reader = ZipReader::open(folder / name);
    ASSERT_FALSE(reader.ok()) << name;
    // The refusal comes from ZipReader::open and names both overlapping entries.
    EXPECT_EQ(reader.error(), refused) << name;
  }
}

}  // namespace
}  // namespace vesko::archive
