// The configuration files in config/ and the values compiled into the
// program must agree.
#include <gtest/gtest.h>

#include "formats/json_value.hpp"
#include "platform/windows_resources.hpp"
#include "shell/app_context.hpp"
#include "support/temp_dir.hpp"

namespace vesko::shell {
namespace {

using formats::Value;

Value read_config(const char* rel) {
  auto parsed = formats::parse_value(
      vesko::testing::read_file(std::string(VESKO_SOURCE_DIR "/config/") + rel));
  EXPECT_TRUE(parsed.ok()) << rel << ": " << parsed.error();
  return parsed ? *parsed : Value();
}

const std::string& text(const Value& v, const char* key) {
  static const std::string none;
  const Value* found = v.find(key);
  const auto* s = found ? found->get_if<std::string>() : nullptr;
  return s ? *s : none;
}

TEST(ConfigFiles, CapabilityFileMatchesTheCompiledCapability) {
  const Value file = read_config("capabilities/main-window-access.json");
  const Capability compiled = main_window_capability();
  EXPECT_EQ(text(file, "identifier"), compiled.identifier);
  EXPECT_EQ(*file.find("local"), Value(compiled.local));
  Value::Array windows(compiled.windows.begin(), compiled.windows.end());
  EXPECT_EQ(*file.find("windows"), Value(windows));
  Value::Array permissions(compiled.permissions.begin(), compiled.permissions.end());
  EXPECT_EQ(*file.find("permissions"), Value(permissions));
}

TEST(ConfigFiles, ApplicationFileMatchesTheContext) {
  const Value file = read_config("vesko-launcher.conf.json");
  auto context = build_app_context(embedded_frontend_assets());
  ASSERT_TRUE(context.ok());
  const AppConfiguration& c = context->config;
  EXPECT_EQ(text(file, "productName"), c.product_name);
  EXPECT_EQ(text(file, "version"), c.version);
  EXPECT_EQ(text(file, "identifier"), c.identifier);
  EXPECT_EQ(text(*file.find("build"), "frontendDist"), c.build.frontend_dist);
  EXPECT_EQ(text(*file.find("build"), "devUrl"), "http://localhost:1420/");
  const auto& windows = *file.find("app")->find("windows")->get_if<Value::Array>();
  ASSERT_EQ(windows.size(), 1u);
  const Value& w = windows[0];
  const WindowDefinition& d = c.windows[0];
  EXPECT_EQ(text(w, "label"), d.label);
  EXPECT_EQ(text(w, "url"), d.url);
  EXPECT_EQ(text(w, "title"), d.title);
  EXPECT_EQ(*w.find("width"), Value(static_cast<uint64_t>(d.width)));
  EXPECT_EQ(*w.find("height"), Value(static_cast<uint64_t>(d.height)));
  const std::pair<const char*, bool> flags[] = {{"center", d.center},
                                                {"resizable", d.resizable},
                                                {"maximizable", d.maximizable},
                                                {"decorations", d.decorations},
                                                {"transparent", d.transparent}};
  for (const auto& [key, value] : flags) EXPECT_EQ(*w.find(key), Value(value)) << key;
  EXPECT_TRUE(file.find("app")->find("security")->find("csp")->is_null());
  const auto& icons = *file.find("bundle")->find("icon")->get_if<Value::Array>();
  ASSERT_EQ(icons.size(), platform::windows::kPackaging.icons.size());
  for (size_t i = 0; i < icons.size(); ++i) {
    EXPECT_EQ(*icons[i].get_if<std::string>(), platform::windows::kPackaging.icons[i]);
  }
  EXPECT_EQ(platform::windows::kVersionBlock.file_version_text, c.version);
}

}  // namespace
}  // namespace vesko::shell
