// The values the shell manages for the commands, by type.
#include <gtest/gtest.h>

#include <string>

#include "shell/managed_state.hpp"

namespace vesko::shell {
namespace {

// Values are keyed by their type. A second manage of the same type fails with "already being
// managed" and keeps the first value, while a value of another type, here std::string, is stored
// alongside.
TEST(ManagedState, LooksUpByTypeAndRefusesADuplicate) {
  struct Port {
    int value;
  };
  ManagedState state;
  // Looking up a type that was never managed gives null rather than an error.
  EXPECT_EQ(state.get<Port>(), nullptr);
  ASSERT_TRUE(state.manage(Port{7}).ok());
  ASSERT_TRUE(state.manage(std::string("nonce")).ok());
  EXPECT_EQ(state.get<Port>()->value, 7);
  EXPECT_EQ(*state.get<std::string>(), "nonce");
  Status again = state.manage(Port{8});
  EXPECT_FALSE(again.ok());
  EXPECT_NE(again.error().find("already being managed"), std::string::npos);
  EXPECT_EQ(state.get<Port>()->value, 7);
}

}  // namespace
}  // namespace vesko::shell
