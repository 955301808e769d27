/*
 * Checks that a Result carries either a value or one failure text, that fail() turns into any
 * Result or Status, and that move-only values can be moved out.
 */
#include "core/result.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace vesko {
namespace {

Result<int> half(int n) {
  if (n % 2 != 0) return fail("odd number " + std::to_string(n));
  return n / 2;
}

TEST(Result, CarriesValueOrTheOneFailureText) {
  auto good = half(8);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 4);

  auto bad = half(3);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "odd number 3");
}

TEST(Result, HoldsMoveOnlyValuesAndVoid) {
  Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
  std::unique_ptr<int> taken = std::move(owned).value();
  EXPECT_EQ(*taken, 7);

  Status done;
  EXPECT_TRUE(done.ok());
  Status failed = fail("no");
  EXPECT_EQ(failed.error(), "no");
}

}  // namespace
}  // namespace vesko
