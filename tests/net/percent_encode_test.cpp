/*
 * Checks that percent_encode keeps only letters, digits and -._~, and writes every other byte as
 * uppercase %XX, including each byte of a UTF-8 character.
 */
#include "net/percent_encode.hpp"

#include <gtest/gtest.h>

namespace vesko::net {
namespace {

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(percent_encode("Az09-._~"), "Az09-._~");
  EXPECT_EQ(percent_encode("a b+c=d&e?#%"), "a%20b%2Bc%3Dd%26e%3F%23%25");
  EXPECT_EQ(percent_encode("1.20/\"[]\xd0\xb6"), "1.20%2F%22%5B%5D%D0%B6");
}

}  // namespace
}  // namespace vesko::net
