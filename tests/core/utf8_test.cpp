#include "core/utf8.hpp"

#include <gtest/gtest.h>

namespace vesko::utf8 {
namespace {

TEST(Utf8, PrefixCountsCharactersNotBytes) {
  EXPECT_EQ(prefix("\xD0\x96\xD0\x96\xD0\x96", 2), "\xD0\x96\xD0\x96");
  EXPECT_EQ(prefix("ab", 5), "ab");
  EXPECT_EQ(prefix("", 3), "");
  EXPECT_EQ(prefix("a\xF0\x9F\x98\x80z", 2), "a\xF0\x9F\x98\x80");
}

TEST(Utf8, TrimsUnicodeWhiteSpace) {
  // Tab, line breaks, no-break space, ideographic space, next line.
  EXPECT_EQ(trim_white_space(" \t\r\n\xC2\xA0x y\xE3\x80\x80\xC2\x85"), "x y");
  EXPECT_EQ(trim_white_space("\xE2\x80\xA8\xE2\x80\xA9"), "");
  // A zero-width space is not white space.
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B"), "\xE2\x80\x8B");
}

TEST(Utf8, DecodeLossyReplacesInvalidSequences) {
  EXPECT_EQ(decode_lossy("ok"), "ok");
  EXPECT_EQ(decode_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
  EXPECT_EQ(decode_lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // overlong
  // A cut sequence is one replacement; a byte that cannot continue it stays.
  EXPECT_EQ(decode_lossy("\xE2\x82"
                         "a"),
            "\xEF\xBF\xBD"
            "a");
  EXPECT_EQ(decode_lossy("\xF0\x9F\x98"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vesko::utf8
