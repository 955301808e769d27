/*
 * Checks the catalogue of permission manifests built into the shell. There must be twelve
 * manifests in key order, with fixed counts of commands, entries and default members. Every entry
 * is named allow-X or deny-X for exactly one command, except the scoped "allow-default-urls".
 * Resolving a capability that grants only core:default must yield 88 allowed commands.
 */
#include "shell/permission_catalogue.hpp"

#include <gtest/gtest.h>

#include <set>

#include "shell/access_list.hpp"

namespace vesko::shell {
namespace {

// Each command appears once in an allow entry and once in a deny entry, so the set counts it once.
// For example, core:app has 14 commands across 28 entries.
size_t command_count(const PermissionManifest& m) {
  std::set<std::string> names;
  for (const auto& [id, e] : m.permissions) {
    names.insert(e.allowed_commands.begin(), e.allowed_commands.end());
    names.insert(e.denied_commands.begin(), e.denied_commands.end());
  }
  return names.size();
}

TEST(PermissionCatalogue, TwelveManifestsInByteOrderWithTheirCounts) {
  const PermissionCatalogue catalogue = build_permission_catalogue();
  struct Row {
    const char* key;
    size_t commands, entries, defaults;
  };
  // The rows follow the catalogue's iteration order, the byte order of the keys, so "core" comes
  // before "core:app" because it is a prefix. core has no entries of its own but nine default
  // members.
  const Row rows[] = {{"core", 0, 0, 9},           {"core:app", 14, 28, 7},
                      {"core:event", 4, 8, 4},     {"core:image", 5, 10, 5},
                      {"core:menu", 22, 44, 22},   {"core:path", 8, 16, 8},
                      {"core:resources", 1, 2, 1}, {"core:tray", 11, 22, 11},
                      {"core:webview", 18, 36, 4}, {"core:window", 76, 152, 26},
                      {"opener", 3, 7, 3},         {"store", 14, 28, 14}};
  ASSERT_EQ(catalogue.size(), 12u);
  size_t i = 0, commands = 0, entries = 0, defaults = 0;
  for (const auto& [key, manifest] : catalogue) {
    const Row& row = rows[i++];
    EXPECT_EQ(key, row.key);
    EXPECT_EQ(command_count(manifest), row.commands) << key;
    EXPECT_EQ(manifest.permissions.size(), row.entries) << key;
    ASSERT_TRUE(manifest.default_set) << key;
    EXPECT_EQ(manifest.default_set->members.size(), row.defaults) << key;
    EXPECT_EQ(manifest.default_set->identifier, "default");
    EXPECT_EQ(manifest.default_set->description, "");
    EXPECT_TRUE(manifest.sets.empty());
    commands += command_count(manifest);
    entries += manifest.permissions.size();
    defaults += manifest.default_set->members.size();
  }
  // 176 is the sum of the commands column. 353 entries is 2 × 176 plus the single
  // allow-default-urls. 114 is the sum of the defaults column.
  EXPECT_EQ(commands, 176u);
  EXPECT_EQ(entries, 353u);
  EXPECT_EQ(defaults, 114u);
}

TEST(PermissionCatalogue, EntriesFollowTheNamingRule) {
  const PermissionCatalogue catalogue = build_permission_catalogue();
  for (const auto& [key, manifest] : catalogue) {
    for (const auto& [id, entry] : manifest.permissions) {
      EXPECT_EQ(id, entry.identifier);
      EXPECT_FALSE(entry.description);
      // allow-default-urls grants a URL scope rather than commands, so the naming rule does not
      // apply to it.
      if (id == "allow-default-urls") continue;
      const bool allow = id.rfind("allow-", 0) == 0;
      const auto& named = allow ? entry.allowed_commands : entry.denied_commands;
      const auto& other = allow ? entry.denied_commands : entry.allowed_commands;
      ASSERT_EQ(named.size(), 1u) << key << " " << id;
      EXPECT_TRUE(other.empty());
      // For example, set_icon_as_template gives allow-set-icon-as-template, as checked at the end
      // of this test.
      EXPECT_EQ(id, (allow ? "allow-" : "deny-") + hyphenated(named[0]));
      EXPECT_FALSE(entry.scope_allow);
    }
  }
  const auto& app = catalogue.at("core:app").permissions;
  // Permissions iterate in sorted order, so allow-* names come first and deny-* names last.
  EXPECT_EQ(app.begin()->first, "allow-app-hide");
  EXPECT_EQ(app.rbegin()->first, "deny-version");
  const auto& opener = catalogue.at("opener").permissions;
  ASSERT_EQ(opener.begin()->first, "allow-default-urls");
  const PermissionEntry& urls = opener.begin()->second;
  // This entry lists no commands; its whole effect is the four URL patterns in scope_allow.
  EXPECT_TRUE(urls.allowed_commands.empty() && urls.denied_commands.empty());
  const std::vector<UrlScopeValue> expected{{"mailto:*"}, {"tel:*"}, {"http://*"}, {"https://*"}};
  EXPECT_EQ(urls.scope_allow, expected);
  EXPECT_FALSE(urls.scope_deny);
  EXPECT_EQ(catalogue.at("core:tray").permissions.at("allow-set-icon-as-template").allowed_commands,
            std::vector<std::string>{"set_icon_as_template"});
}

TEST(PermissionCatalogue, CoreDefaultExpandsToEightyEightCommands) {
  const PermissionCatalogue catalogue = build_permission_catalogue();
  // A capability whose only permission is core:default.
  Capability only_core{"core-only", {"main"}, {}, true, {"core:default"}};
  auto list = resolve_access_list(catalogue, only_core);
  ASSERT_TRUE(list.ok()) << list.error();
  // 88 is the sum of the default sizes of the nine core:* manifests in the table above: 7 + 4 + 5
  // + 22 + 8 + 1 + 11 + 4 + 26.
  EXPECT_EQ(list->allowed.size(), 88u);
  EXPECT_TRUE(list->global_scopes.empty());
}

}  // namespace
}  // namespace vesko::shell
