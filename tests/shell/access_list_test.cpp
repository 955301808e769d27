/*
 * Checks that resolving the main window's capability against the built permission catalogue gives
 * exactly the keys listed in a data file, each with one rule, plus a single opener URL scope. It
 * then checks that the resulting AccessAuthority admits or refuses calls by command and origin,
 * and URLs to open, with fixed refusal texts. Each test builds its own authority through
 * main_authority. That helper resolves the list first, then moves both the catalogue and the list
 * into the authority. WildcardPattern's compile and match rules are tested on their own at the
 * end.
 */
#include "shell/access_list.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vesko::shell {
namespace {

// The 111 keys as written down independently of the catalogue's data.
std::vector<std::string> golden_keys() {
  // VESKO_SOURCE_DIR is pasted onto the literal at compile time. If the file cannot be opened the
  // vector stays empty, and the key comparisons below fail rather than crash.
  std::ifstream in(VESKO_SOURCE_DIR "/tests/shell/data/access_list_keys.txt");
  std::vector<std::string> keys;
  for (std::string line; std::getline(in, line);) {
    // Blank lines, such as one after a final newline, are skipped so only real keys are compared.
    if (!line.empty()) keys.push_back(line);
  }
  return keys;
}

AccessAuthority main_authority() {
  PermissionCatalogue catalogue = build_permission_catalogue();
  auto list = resolve_access_list(catalogue, main_window_capability());
  // EXPECT rather than ASSERT, since gtest's fatal assertions only compile in functions returning
  // void.
  EXPECT_TRUE(list.ok());
  return AccessAuthority(std::move(catalogue), std::move(*list));
}

// The origin of the main window's own page. The other origins in the decision table each change
// one part of it: the labels, or the true flag together with the URL.
const CallOrigin kMain{"main", "main", true, "app://localhost/index.html"};

TEST(ResolvedAccessList, TheCapabilityExpandsToTheHundredAndElevenKeys) {
  const AccessAuthority authority = main_authority();
  const ResolvedAccessList& list = authority.list();
  std::vector<std::string> keys;
  // The comparison with the data file is ordered, so the order in which allowed yields its keys
  // must equal the file's line order.
  for (const auto& [key, rules] : list.allowed) {
    keys.push_back(key);
    // Every key carries exactly one rule: local, limited to the window labelled "main", with no
    // webviews and no scope.
    ASSERT_EQ(rules.size(), 1u) << key;
    EXPECT_TRUE(rules[0].local);
    ASSERT_EQ(rules[0].windows.size(), 1u);
    EXPECT_EQ(rules[0].windows[0].text(), "main");
    EXPECT_TRUE(rules[0].webviews.empty());
    EXPECT_FALSE(rules[0].scope);
  }
  EXPECT_EQ(keys, golden_keys());
  EXPECT_EQ(keys.size(), 111u);
  EXPECT_TRUE(list.denied.empty());
  EXPECT_TRUE(list.command_scopes.empty());
  EXPECT_FALSE(list.own_command_check);
  // Only the opener has a global scope, and its allow list must hold these four URL patterns in
  // this order.
  ASSERT_EQ(list.global_scopes.size(), 1u);
  const AccessScope& opener = list.global_scopes.at("opener");
  const std::vector<UrlScopeValue> urls{{"mailto:*"}, {"tel:*"}, {"http://*"}, {"https://*"}};
  EXPECT_EQ(opener.allow, urls);
  EXPECT_TRUE(opener.deny.empty());
}

TEST(AccessAuthority, DecisionTable) {
  const AccessAuthority authority = main_authority();
  struct Case {
    const char* command;
    CallOrigin origin;
    bool admitted;
  };
  const CallOrigin other_label{"Main", "Main", true, kMain.url};
  const CallOrigin second_window{"main2", "main2", true, kMain.url};
  const CallOrigin remote{"main", "main", false, "https://example.org/"};
  // Rows cover listed keys that are admitted, window and other commands that are left out of the
  // list, and an unknown plugin. They also cover a label differing only in case, a label with a
  // suffix, and a non-local origin, all of which are refused.
  const Case cases[] = {
      {"plugin:window|minimize", kMain, true},
      {"plugin:window|close", kMain, true},
      {"plugin:window|start_dragging", kMain, true},
      {"plugin:window|internal_toggle_maximize", kMain, true},
      {"plugin:store|load", kMain, true},
      {"plugin:opener|open_url", kMain, true},
      {"plugin:opener|open_path", kMain, true},
      {"plugin:event|listen", kMain, true},
      {"plugin:window|maximize", kMain, false},
      {"plugin:window|unminimize", kMain, false},
      {"plugin:window|toggle_maximize", kMain, false},
      {"plugin:window|set_title", kMain, false},
      {"plugin:window|create", kMain, false},
      {"plugin:window|set_size", kMain, false},
      {"plugin:window|destroy", kMain, false},
      {"plugin:webview|print", kMain, false},
      {"plugin:app|app_hide", kMain, false},
      {"plugin:nothing|here", kMain, false},
      {"plugin:window|minimize", other_label, false},
      {"plugin:window|minimize", second_window, false},
      {"plugin:store|set", remote, false},
      // The launcher's own commands need no rule.
      {"setup_java", kMain, true},
      {"download_launcher_update", kMain, true},
  };
  for (const auto& c : cases) {
    Status s = authority.check(c.command, c.origin);
    EXPECT_EQ(s.ok(), c.admitted) << c.command << " from " << c.origin.window_label;
  }
  // Cross-checks the resolved list against check: each listed key must be admitted for the main
  // origin.
  for (const auto& key : golden_keys()) EXPECT_TRUE(authority.check(key, kMain).ok()) << key;
  // The refusal text names the command and the calling window's label.
  EXPECT_EQ(authority.check("plugin:window|maximize", kMain).error(),
            "plugin:window|maximize not allowed on window \"main\" by its access list");
}

TEST(AccessAuthority, OpenerUrlScope) {
  const AccessAuthority authority = main_authority();
  const char* allowed[] = {"https://www.veskonetwork.com/register", "http://example.org/a/b?c=d",
                           "mailto:someone@example.org", "tel:+123456", "https://"};
  for (const char* url : allowed) EXPECT_TRUE(authority.check_open_url(url).ok()) << url;
  // Scheme matching is case-sensitive, and leading space is not trimmed. Schemes outside the four
  // patterns, including the app's own, are refused.
  const char* refused[] = {"file:///x",           "javascript:alert(1)",  "ftp://example.org/",
                           "HTTPS://example.org", " https://example.org", "app://localhost/"};
  for (const char* url : refused) {
    Status s = authority.check_open_url(url);
    ASSERT_FALSE(s.ok()) << url;
    // Each refusal repeats the URL exactly as given.
    EXPECT_EQ(s.error(), std::string("Not allowed to open url ") + url);
  }
}

// The cases show the pattern rules. * matches any run, including an empty one. ? matches one
// character, [..] is a class and [!..] its negation, and a backslash makes the next character
// literal. A match must cover the whole subject.
TEST(WildcardPattern, CompilesAndMatches) {
  struct Case {
    const char* pattern;
    const char* subject;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},     {"main", "Main", false},
      {"main", "main2", false},   {"https://*", "https://a/b/c", true},
      {"m?in", "main", true},     {"m[a-c]in", "main", true},
      {"m[!a]in", "main", false}, {"*", "", true},
      {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false},
      {"\\*", "*", true},         {"\\*", "x", false},
  };
  for (const auto& c : cases) {
    auto p = WildcardPattern::compile(c.pattern);
    ASSERT_TRUE(p.ok()) << c.pattern;
    EXPECT_EQ(p->matches(c.subject), c.matches) << c.pattern << " ~ " << c.subject;
  }
  // An unclosed class and a trailing backslash are compile errors, not literal text.
  EXPECT_FALSE(WildcardPattern::compile("[").ok());
  EXPECT_FALSE(WildcardPattern::compile("ab\\").ok());
  EXPECT_FALSE(WildcardPattern::compile("[abc").ok());
}

}  // namespace
}  // namespace vesko::shell
