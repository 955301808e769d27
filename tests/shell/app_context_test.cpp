/*
 * Checks the application context built from the embedded frontend assets. This covers
 * configuration values, the one main window definition, the package's semantic version, the
 * default window icon, the moved assets and an authority with 111 allowed keys. parse_semver is
 * tested on its own. app_context_thread_body is checked to hand back a built context.
 * build_context_on_thread is run in death tests that expect exit code 101 and a panic-style report
 * when a build step fails.
 */
#include "shell/app_context.hpp"

#include <gtest/gtest.h>

#include "shell/context_thread.hpp"

namespace vesko::shell {
namespace {

TEST(AppContext, ValuesOfThisProgram) {
  const FrontendAssets assets = embedded_frontend_assets();
  // Taken before the build, so the pointer comparison near the end can tell whether the assets'
  // buffer was carried into the context.
  const AssetFile* first = assets.files.data();
  auto built = build_app_context(assets);
  ASSERT_TRUE(built.ok()) << built.error();
  const AppContext& c = *built;
  EXPECT_EQ(c.config.product_name, "vesko-launcher");
  EXPECT_EQ(c.config.version, kLauncherVersion);
  EXPECT_EQ(c.config.identifier, "com.quorrel.vesko-launcher");
  EXPECT_TRUE(c.config.plugin_settings.empty());
  EXPECT_FALSE(c.config.security.csp);
  EXPECT_FALSE(c.config.tray_icon);
  EXPECT_FALSE(c.config.gtk_application_id);
  EXPECT_EQ(c.config.build.dev_url.host, "localhost");
  EXPECT_EQ(c.config.build.dev_url.port, 1420);
  EXPECT_EQ(c.config.build.dev_url.path, "/");
  EXPECT_EQ(c.config.build.frontend_dist, "../dist");
  ASSERT_EQ(c.config.windows.size(), 1u);
  const WindowDefinition& w = c.config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "vesko-launcher");
  EXPECT_EQ(w.width, 1200.0);
  EXPECT_EQ(w.height, 800.0);
  EXPECT_TRUE(w.center && w.transparent && w.visible && w.focus && w.minimizable && w.closable);
  EXPECT_FALSE(w.resizable || w.maximizable || w.decorations || w.fullscreen || w.incognito);
  EXPECT_FALSE(w.devtools);
  EXPECT_EQ(c.package.name, "vesko-launcher");
  EXPECT_EQ(c.package.version.major, 0u);
  EXPECT_EQ(c.package.version.minor, 1u);
  EXPECT_EQ(c.package.version.patch, 18u);
  EXPECT_TRUE(c.package.version.pre.empty() && c.package.version.build.empty());
  // The parsed package version must print back to the same text as the configured version.
  EXPECT_EQ(c.package.version.text(), c.config.version);
  ASSERT_TRUE(c.default_window_icon);
  EXPECT_EQ(c.default_window_icon->width, 32u);
  EXPECT_EQ(c.default_window_icon->height, 32u);
  // 32 × 32 pixels × 4 bytes of RGBA = 4096.
  EXPECT_EQ(c.default_window_icon->rgba.size(), 4096u);
  EXPECT_FALSE(c.app_icon);
  EXPECT_FALSE(c.plugin_global_scripts);
  ASSERT_TRUE(c.assets);
  EXPECT_EQ(c.assets->files.data(), first);  // moved, not copied
  ASSERT_TRUE(c.authority);
  // The same 111 keys the access list tests expect from the main window capability.
  EXPECT_EQ(c.authority->list().allowed.size(), 111u);
}

TEST(AppContext, SemanticVersions) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Exactly three numeric parts are required, without leading zeros. A '-' must be followed by a
  // pre-release, and a '+' introduces build text. An empty string fails.
  const Case cases[] = {
      {"0.1.18", true},  {"1.2.3-rc.1+b5", true}, {"0.1", false},     {"01.1.1", false},
      {"1.2.3-", false}, {"a.b.c", false},        {"1.2.3.4", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(parse_semver(c.text).ok(), c.ok) << c.text;
  auto v = parse_semver("1.2.3-rc.1+b5");
  // From "1.2.3-rc.1+b5": pre holds the text between '-' and '+', and build holds what follows
  // '+'.
  EXPECT_EQ(v->pre, "rc.1");
  EXPECT_EQ(v->build, "b5");
  EXPECT_EQ(v->text(), "1.2.3-rc.1+b5");
}

TEST(AppContext, TheBodyHandsBackTheBuiltContext) {
  // The body is given the assets by value and returns a non-null context when the build succeeds.
  auto context = app_context_thread_body(embedded_frontend_assets());
  ASSERT_TRUE(context);
  EXPECT_EQ(context->config.identifier, "com.quorrel.vesko-launcher");
}

// Each fatal step stops the context thread: its report, then exactly one
// line about the generated context, and exit code 101.
TEST(AppContextDeathTest, FatalStepsExitWith101AndOneContextLine) {
  // Each input set alters one field, so each death is caused by a single failing step: version
  // text, dev URL, then a window pattern.
  ContextInputs bad_version;
  bad_version.version = "0.1";
  ContextInputs bad_url;
  bad_url.dev_url = "not a url";
  ContextInputs bad_pattern;
  bad_pattern.capability.windows = {"["};
  // The message must end the output, after a newline, so nothing may follow the context line.
  const char* line = "\nfailed to build the generated application context\n$";
  // EXPECT_EXIT runs the statement in a child process and matches the regex against what it writes
  // to stderr.
  EXPECT_EXIT(build_context_on_thread(embedded_frontend_assets(), bad_version),
              ::testing::ExitedWithCode(101),
              std::string("thread 'app-context' panicked at .*") +
                  "unexpected version text `0.1`.*" + line);
  EXPECT_EXIT(build_context_on_thread(embedded_frontend_assets(), bad_url),
              ::testing::ExitedWithCode(101), std::string("invalid URL `not a url`.*") + line);
  EXPECT_EXIT(build_context_on_thread(embedded_frontend_assets(), bad_pattern),
              ::testing::ExitedWithCode(101), std::string("invalid pattern `\\[`.*") + line);
}

}  // namespace
}  // namespace vesko::shell
