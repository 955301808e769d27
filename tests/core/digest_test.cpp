/*
 * Checks Digest against fixed hex results, checks that BackgroundDigest matches Digest on data fed
 * in many pieces, and checks the whole-file helper on a file and on a missing path.
 */
#include "core/digest.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace vesko {
namespace {

TEST(Digest, KnownValuesFedInPieces) {
  Digest sha1(Digest::Kind::sha1);
  // Splitting the input, with an empty piece among the pieces, must give the same hex as feeding
  // it whole.
  sha1.update("ab");
  sha1.update("");
  sha1.update("c");
  EXPECT_EQ(sha1.hex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Digest(Digest::Kind::sha1).hex(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  Digest sha256(Digest::Kind::sha256);
  sha256.update("abc");
  EXPECT_EQ(sha256.hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Digest, BackgroundDigestMatchesAcrossBlocks) {
  std::string data;
  for (unsigned i = 0; i < 5000000u; ++i) data.push_back(static_cast<char>(i * 7919u % 251u));
  Digest direct(Digest::Kind::sha1);
  direct.update(data);
  BackgroundDigest background(Digest::Kind::sha1);
  // Pieces of 16411 bytes do not divide the data evenly, so the last substr is shorter.
  for (std::size_t at = 0; at < data.size(); at += 16411) {
    background.update(std::string_view(data).substr(at, 16411));
  }
  EXPECT_EQ(background.hex(), direct.hex());
  EXPECT_EQ(BackgroundDigest(Digest::Kind::sha1).hex(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  // Checks only that destroying a BackgroundDigest that still has data fed to it returns.
  BackgroundDigest abandoned(Digest::Kind::sha256);  // destroyed without hex()
  abandoned.update(data);
}

TEST(Digest, WholeFile) {
  testing::TempDir dir;
  testing::write_file(dir / "f", "abc");
  EXPECT_EQ(*file_digest_hex(dir / "f", Digest::Kind::sha1),
            "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(file_digest_hex(dir / "missing", Digest::Kind::sha1).error(),
            "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vesko
