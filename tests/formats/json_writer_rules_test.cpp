// The writing rules: string escapes, compact and pretty layout, absent
// values as null, assembled objects in byte order of keys, doubles.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "formats/json.hpp"

namespace vesko::formats {
namespace {

// Every field is set except iconUrl and the three forge installer fields, so the golden text shows
// absent optionals written as null. The name and description carry a quote and a newline to test
// escaping in pretty output. 5368709120 (5 × 2^30) needs more than 32 bits and must come out as a
// plain integer.
LauncherPack golden_pack() {
  LauncherPack pack;
  pack.id = "vanilla-plus";
  pack.name = "Vanilla \"Plus\"";
  pack.version = "1.2.0";
  pack.minecraft_version = "1.20.1";
  pack.loader = "forge";
  pack.loader_version = "47.2.0";
  pack.mod_count = 42;
  pack.total_size_bytes = 5368709120;
  pack.description = "Line1\nLine2";
  pack.archive_url = "https://example.invalid/p.zip";
  pack.archive_sha1 = "ab12";
  pack.archive_type = "instance";
  pack.asset_index_id = "5";
  return pack;
}

// Pretty output keeps the record's own key order rather than sorting. Each key sits on its own
// line with a two-space indent and ": " after it, and no newline follows the closing brace.
TEST(WriterRules, PackJsonIsTheGoldenText) {
  const std::string expected =
      "{\n"
      "  \"id\": \"vanilla-plus\",\n"
      "  \"name\": \"Vanilla \\\"Plus\\\"\",\n"
      "  \"version\": \"1.2.0\",\n"
      "  \"minecraftVersion\": \"1.20.1\",\n"
      "  \"loader\": \"forge\",\n"
      "  \"loaderVersion\": \"47.2.0\",\n"
      "  \"modCount\": 42,\n"
      "  \"totalSizeBytes\": 5368709120,\n"
      "  \"description\": \"Line1\\nLine2\",\n"
      "  \"iconUrl\": null,\n"
      "  \"archiveUrl\": \"https://example.invalid/p.zip\",\n"
      "  \"archiveSha1\": \"ab12\",\n"
      "  \"archiveType\": \"instance\",\n"
      "  \"forgeInstallerUrl\": null,\n"
      "  \"forgeInstallerSha1\": null,\n"
      "  \"forgeVersionId\": null,\n"
      "  \"assetIndexId\": \"5\"\n"
      "}";
  std::string text = write_launcher_pack_pretty(golden_pack());
  EXPECT_EQ(text, expected);

  // The installed-pack reader skips the pack document's other keys and picks out its own five.
  // forgeVersionId null reads as nullopt, and assetIndexId reads as "5".
  auto installed = read_installed_pack(text);
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(installed->minecraft_version, "1.20.1");
  EXPECT_EQ(installed->loader, "forge");
  EXPECT_EQ(installed->loader_version, "47.2.0");
  EXPECT_EQ(installed->forge_version_id, std::nullopt);
  EXPECT_EQ(installed->asset_index_id, "5");
}

TEST(WriterRules, EscapesStringsByteForByte) {
  struct Row {
    std::string text;
    std::string written;
  };
  const Row rows[] = {
      {"a\"b\\c\n\x01/\xC3\xA9\x7F\x1B\b\f\r\t",
       "\"a\\\"b\\\\c\\n\\u0001/\xC3\xA9\x7F\\u001b\\b\\f\\r\\t\""},
      {std::string("\0\x1F", 2), "\"\\u0000\\u001f\""},
      {"", "\"\""},
      {"\xFF", "\"\xFF\""},  // bytes pass through unchecked
  };
  for (const Row& row : rows) EXPECT_EQ(write_compact(Value(row.text)), row.written);

  // The record writers share the same escaper. An empty expiresAt is written as "", not null.
  EXPECT_EQ(write_join_token_response({"a\"b", ""}), "{\"token\":\"a\\\"b\",\"expiresAt\":\"\"}");
  EXPECT_EQ(write_bridge_error({"say \"no\""}), R"({"error":"say \"no\""})");
}

// Keys come out sorted whatever order set() was called in.
TEST(WriterRules, AssembledObjectsAreInByteOrderOfKeys) {
  Value body = Value::object();
  body.set("durationSeconds", 5);
  body.set("clientSessionId", "c");
  EXPECT_EQ(write_compact(body), R"({"clientSessionId":"c","durationSeconds":5})");

  // A default Value accepts set() as an object here. Sorting is by unsigned byte: "B" (0x42) comes
  // before "a" (0x61), "a" before its extension "ab", and "ab" before "a\xC3\xA9" since 0x62 <
  // 0xC3. The second set of "b" replaces 1 with 6 and does not add a key.
  Value sorted;
  sorted.set("b", 1);
  sorted.set("B", 2);
  sorted.set("ab", 3);
  sorted.set("a", 4);
  sorted.set("a\xC3\xA9", 5);
  sorted.set("b", 6);
  EXPECT_EQ(write_compact(sorted), "{\"B\":2,\"a\":4,\"ab\":3,\"a\xC3\xA9\":5,\"b\":6}");
}

// Parsed objects are also written sorted, so c,b,a becomes a,b,c. Empty containers stay inline as
// [] and {}. A nonempty container opens a new line and indents each deeper level by two more
// spaces.
TEST(WriterRules, PrettyLayoutOfUntypedValues) {
  auto value = parse_value(R"({"c":[1,{"d":null}],"b":{},"a":[]})");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(
      write_pretty(*value),
      "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    1,\n    {\n      \"d\": null\n    }\n  ]\n}");
  EXPECT_EQ(write_compact(*value), R"({"a":[],"b":{},"c":[1,{"d":null}]})");
  // A top-level empty array or scalar is written with no newline.
  EXPECT_EQ(write_pretty(Value::array()), "[]");
  EXPECT_EQ(write_pretty(Value("x")), "\"x\"");
}

TEST(WriterRules, NumbersInUntypedValues) {
  struct Row {
    Value value;
    const char* written;
  };
  // Integers print exactly at both ends of the 64-bit ranges. A whole double still shows ".0", and
  // -0.0 keeps its sign, so it reads back as a double. Large and small magnitudes switch to an
  // exponent with an explicit sign and no zero padding. Infinity becomes null.
  const Row rows[] = {
      {Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Value(-1), "-1"},
      {Value(0), "0"},
      {Value(1.0), "1.0"},
      {Value(-0.0), "-0.0"},
      {Value(0.001), "0.001"},
      {Value(1e20), "1e+20"},
      {Value(1e-7), "1e-7"},
      {Value(1.5e300), "1.5e+300"},
      {Value(std::numeric_limits<double>::infinity()), "null"},
  };
  for (const Row& row : rows) EXPECT_EQ(write_compact(row.value), row.written);
  // What reads as a double writes back with the same digits.
  auto doubles = parse_value("[0.1,1e-7,1.8446744073709552e+19,2.5]");
  ASSERT_TRUE(doubles.ok());
  EXPECT_EQ(write_compact(*doubles), "[0.1,1e-7,1.8446744073709552e+19,2.5]");
}

TEST(WriterRules, EventPayloads) {
  // Event payloads use snake_case keys, unlike the camelCase records. Zero and the full u64
  // maximum are written exactly.
  EXPECT_EQ(write_download_progress({0, 0}), R"({"downloaded_bytes":0,"total_bytes":0})");
  EXPECT_EQ(write_download_progress({std::numeric_limits<std::uint64_t>::max(), 0}),
            R"({"downloaded_bytes":18446744073709551615,"total_bytes":0})");
  // Backslashes in paths are doubled.
  EXPECT_EQ(write_java_progress({"C:\\Java\\bin"}), R"({"status":"C:\\Java\\bin"})");
  EXPECT_EQ(write_game_log({""}), R"({"message":""})");
  EXPECT_EQ(write_game_log({"say \"hi\"\t\x02"}), R"({"message":"say \"hi\"\t\u0002"})");
  // The game exit payload is a bare JSON string, not an object.
  EXPECT_EQ(write_game_exit("C:\\logs\\\"x\""), R"("C:\\logs\\\"x\"")");
}

}  // namespace
}  // namespace vesko::formats
