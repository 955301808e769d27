#include "commands/mojang/version_rules.hpp"

#include <gtest/gtest.h>

namespace vesko::mojang {
namespace {

using formats::Value;

Value json(std::string_view text) {
  auto v = formats::parse_value(text);
  EXPECT_TRUE(v.ok()) << text;
  return v ? *v : Value();
}

TEST(VersionRules, LibrariesAndArgumentsEachByTheirOwnReading) {
  struct Case {
    const char* name;
    const char* entry;
    bool library;
    bool argument;
  } cases[] = {
      {"no rules", R"({})", true, true},
      {"rules not an array", R"({"rules":{}})", true, true},
      {"empty rules", R"({"rules":[]})", false, false},
      {"allow, then disallow for another os",
       R"({"rules":[{"action":"allow"},{"action":"disallow","os":{"name":"osx"}}]})", true, true},
      {"allow only for another os", R"({"rules":[{"action":"allow","os":{"name":"linux"}}]})",
       false, false},
      {"allow then unconditional disallow",
       R"({"rules":[{"action":"allow"},{"action":"disallow"}]})", false, false},
      {"features ignored", R"({"rules":[{"action":"allow","features":{"is_demo_user":true}}]})",
       true, true},
      {"Windows with a capital W does not apply",
       R"({"rules":[{"action":"allow","os":{"name":"Windows"}}]})", false, false},
      {"windows applies", R"({"rules":[{"action":"allow","os":{"name":"windows"}}]})", true, true},
      {"os name not a string applies", R"({"rules":[{"action":"allow","os":{"name":3}}]})", true,
       true},
      // Where the two readings part.
      {"missing action", R"({"rules":[{"os":{"name":"windows"}}]})", false, true},
      {"ALLOW in capitals", R"({"rules":[{"action":"ALLOW"}]})", false, false},
      {"allow, then an unknown action", R"({"rules":[{"action":"allow"},{"action":"maybe"}]})",
       true, false},
      {"allow, then an action that is not a string",
       R"({"rules":[{"action":"allow"},{"action":1}]})", true, true},
      {"disallow, then no action", R"({"rules":[{"action":"disallow"},{}]})", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(library_rules_allow(json(c.entry), "windows"), c.library) << c.name;
    EXPECT_EQ(argument_rules_allow(json(c.entry), "windows"), c.argument) << c.name;
  }
}

}  // namespace
}  // namespace vesko::mojang
