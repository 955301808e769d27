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

// Reads a file under config/ in the source tree. A parse failure is recorded, and a default Value
// is returned instead.
Value read_config(const char* rel) {
  auto parsed = formats::parse_value(
      vesko::testing::read_file(std::string(VESKO_SOURCE_DIR "/config/") + rel));
  EXPECT_TRUE(parsed.ok()) << rel << ": " << parsed.error();
  return parsed ? *parsed : Value();
}

// Returns the string stored at key. A missing key or a non-string value yields a reference to a
// static empty string, which stays valid after the call.
const std::string& text(const Value& v, const char* key) {
  static const std::string none;
  const Value* found = v.find(key);
  const auto* s = found ? found->get_if<std::string>() : nullptr;
  return s ? *s : none;
}

// The JSON capability file must hold the same identifier, local flag, windows and permissions as
// the compiled capability, with the arrays compared in order.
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
  // The compiled dev URL is kept as host, port and path, so the file's URL text is compared as a
  // literal.
  EXPECT_EQ(text(*file.find("build"), "devUrl"), "http://localhost:1420/");
  const auto& windows = *file.find("app")->find("windows")->get_if<Value::Array>();
  ASSERT_EQ(windows.size(), 1u);
  const Value& w = windows[0];
  const WindowDefinition& d = c.windows[0];
  EXPECT_EQ(text(w, "label"), d.label);
  EXPECT_EQ(text(w, "url"), d.url);
  EXPECT_EQ(text(w, "title"), d.title);
  // The file stores width and height as integers, so the compiled doubles are cast to match.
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
  // The bundle's icon list must name the packaging icons in the same order.
  ASSERT_EQ(icons.size(), platform::windows::kPackaging.icons.size());
  for (size_t i = 0; i < icons.size(); ++i) {
    EXPECT_EQ(*icons[i].get_if<std::string>(), platform::windows::kPackaging.icons[i]);
  }
  const auto& block = platform::windows::kVersionBlock;
  EXPECT_EQ(block.file_version_text, c.version);
  EXPECT_EQ(block.product_version_text, c.version);
  const auto& v = context->package.version;
  // The four-part fixed version is major, minor and patch narrowed to 16 bits, with 0 last; for
  // 0.1.18 that gives {0, 1, 18, 0}.
  const std::array<uint16_t, 4> fixed{static_cast<uint16_t>(v.major),
                                      static_cast<uint16_t>(v.minor),
                                      static_cast<uint16_t>(v.patch), 0};
  EXPECT_EQ(block.file_version, fixed);
  EXPECT_EQ(block.product_version, fixed);
  EXPECT_EQ(block.file_type, 1u);  // an application
  EXPECT_EQ(block.file_flags, 0u);
  EXPECT_EQ(block.string_table, "000004b0");  // language neutral, Unicode
}

// The packaging icon is the program file's icon group: its images in the
// group's order, and its 32 px image is the window icon's own pixels.
TEST(ConfigFiles, IconFileHoldsTheIconGroupAndTheWindowIconPixels) {
  const std::string ico = vesko::testing::read_file(VESKO_SOURCE_DIR "/config/icons/icon.ico");
  // ICO fields are little-endian; u16 joins two bytes and u32 joins two u16 halves.
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(uint8_t(ico[at]) | uint8_t(ico[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  ASSERT_GE(ico.size(), 6u);
  // The image count sits at offset 4 of the 6-byte header, and 16-byte directory entries follow
  // it.
  const size_t count = u16(4);
  ASSERT_EQ(count, platform::windows::kIconGroupSizes.size());
  ASSERT_GE(ico.size(), 6 + 16 * count);
  std::string pixels32;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16 * i;
    // In an ICO entry a width byte of 0 means 256.
    const unsigned size = uint8_t(ico[entry]) == 0 ? 256 : uint8_t(ico[entry]);
    EXPECT_EQ(size, platform::windows::kIconGroupSizes[i]) << "image " << i;
    // Bits per pixel are at offset 6 of each entry.
    EXPECT_EQ(u16(entry + 6), platform::windows::kIconBitsPerPixel) << "image " << i;
    if (size != 32) continue;
    // A bottom-up 32-bit BGRA bitmap after its 40-byte header.
    const size_t bitmap = u32(entry + 12) + 40;
    ASSERT_GE(ico.size(), bitmap + 32 * 32 * 4);
    // Rows are read from the last stored row upward, so pixels32 ends up top-down.
    for (int y = 31; y >= 0; --y) {
      for (int x = 0; x < 32; ++x) {
        const char* p = &ico[bitmap + (static_cast<size_t>(y) * 32 + x) * 4];
        // Each BGRA pixel is reordered to RGBA to match the raw pixel file.
        pixels32 += {p[2], p[1], p[0], p[3]};
      }
    }
  }
  // The window icon's pixels are stored as raw RGBA, and the 32 px image must equal them byte for
  // byte.
  EXPECT_EQ(pixels32, vesko::testing::read_file(VESKO_SOURCE_DIR "/config/icons/32x32.rgba"));
}

}  // namespace
}  // namespace vesko::shell
