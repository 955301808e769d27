// Every record's reader in both forms (missing, repeated, null on a
// defaulted key, wrong element counts) and what the writers give back.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "formats/json.hpp"
#include "reader_cases.hpp"

namespace vesko::formats {
namespace {

using namespace testing_support;

// These ten keys are enough to read a LauncherPack. The seven optional keys are left out and read
// back as nullopt, as the writer test below shows.
const std::string required_pack =
    R"({"id":"p","name":"n","version":"1","minecraftVersion":"1.20.1","loader":"fabric",)"
    R"("loaderVersion":"0.15","modCount":3,"totalSizeBytes":10,"description":"d","archiveUrl":"u"})";
// The first sixteen of LauncherPack's seventeen positional elements, with the closing bracket left
// off so rows can append "]", ",null]" or more. Positions follow the written key order: the tenth
// is iconUrl, and the last five are archiveSha1 through forgeVersionId.
const std::string pack_16 =
    R"(["p","n","1","mc","fabric","0.1",3,10,"d",null,"u",null,null,null,null,null)";
// Seven of a news item's eight positional elements, unclosed, so rows decide whether the eighth
// (packId) is present.
const std::string news_7 = R"(["1","s","/u","t","d","2024-01-01","c")";
// Seven of a LoginUser's nine positional elements, unclosed: id, nickname, an empty email, role,
// then nulls for avatar, skin and skin model. Rows may append privilege and privilegeLevel.
const std::string user_strings = R"(["1","n","","USER",null,null,null)";

// Each row gives a test name, a pointer to one of the shared readers, the input text, and "OK" or
// the exact failure text. A failure text without a position is checked against the input's full
// length as its column.
std::vector<Case> cases() {
  // Records read from either an object or an array. Object keys are case-sensitive, undeclared
  // keys of any nesting are skipped, and a repeated key fails even if the first value was null. In
  // array form, too few elements is an invalid length, while extra elements fail as trailing
  // characters. Integer fields reject strings and any number written with a fraction or exponent,
  // even 12.0 or 1e3. A value outside u32 is an invalid value, but 2^64 already parses as a
  // floating point type error.
  return {
      // LauncherPack
      {"pack empty", &pack, "{}", "missing field `id` at line 1 column 2"},
      {"pack required only", &pack, required_pack, "OK"},
      {"pack lacks name and url", &pack, R"({"id":"p","version":"1"})", "missing field `name`"},
      {"pack icon twice", &pack, R"({"iconUrl":null,"iconUrl":"x"})",
       "duplicate field `iconUrl` at line 1 column 25"},
      {"pack key case", &pack, R"({"Id":"p"})", "missing field `id`"},
      {"pack count fraction", &pack, R"({"modCount":12.0})",
       "invalid type: floating point `12.0`, expected u32 at line 1 column 16"},
      {"pack count exponent", &pack, R"({"modCount":1e3})",
       "invalid type: floating point `1000.0`, expected u32 at line 1 column 15"},
      {"pack count string", &pack, R"({"modCount":"12"})",
       "invalid type: string \"12\", expected u32 at line 1 column 16"},
      {"pack count over", &pack, R"({"modCount":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
      {"pack size over", &pack, R"({"totalSizeBytes":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 38"},
      {"pack name null", &pack, R"({"name":null})",
       "invalid type: null, expected a string at line 1 column 12"},
      {"pack name number", &pack, R"({"name":5})",
       "invalid type: integer `5`, expected a string at line 1 column 9"},
      {"pack 16 elements", &pack, pack_16 + "]",
       "invalid length 16, expected struct LauncherPack with 17 elements"},
      {"pack 17 elements", &pack, pack_16 + ",null]", "OK"},
      {"pack 18 elements", &pack, pack_16 + ",null,1]", "trailing characters at line 1 column 82"},
      // PacksManifest
      {"manifest no packs", &manifest, R"({"packs":[]})", "OK"},
      {"manifest empty", &manifest, "{}", "missing field `packs` at line 1 column 2"},
      {"manifest packs null", &manifest, R"({"packs":null})",
       "invalid type: null, expected a sequence at line 1 column 13"},
      {"manifest null", &manifest, "null",
       "invalid type: null, expected struct PacksManifest at line 1 column 4"},
      {"manifest empty array", &manifest, "[]",
       "invalid length 0, expected struct PacksManifest with 4 elements at line 1 column 2"},
      {"manifest array trailing comma", &manifest, "[null,null,null,[],]",
       "trailing comma at line 1 column 20"},
      {"manifest version twice", &manifest, R"({"launcherVersion":null,"launcherVersion":"1"})",
       "duplicate field `launcherVersion` at line 1 column 41"},
      {"manifest undeclared", &manifest, R"({"x":{"a":[1,{}]},"packs":[],"y":[true,-1.5e3]})",
       "OK"},
      {"manifest pack null", &manifest, R"({"packs":[null]})",
       "invalid type: null, expected struct LauncherPack at line 1 column 14"},
      {"manifest one bad pack", &manifest, R"({"packs":[)" + required_pack + ",{}]}",
       "missing field `id` at line 1 column 185"},
      {"manifest with pack", &manifest,
       R"({"launcherVersion":"0.2","packs":[)" + required_pack + "]}", "OK"},
      // News
      {"news empty list", &news, R"({"items":[]})", "OK"},
      {"news empty", &news, "{}", "missing field `items` at line 1 column 2"},
      {"news empty array", &news, "[]",
       "invalid length 0, expected struct LauncherNewsResponse with 1 element at line 1 column 2"},
      {"news items null", &news, R"({"items":null})",
       "invalid type: null, expected a sequence at line 1 column 13"},
      {"news id number", &news, R"({"items":[{"id":12}]})",
       "invalid type: integer `12`, expected a string at line 1 column 18"},
      {"news lacks slug and date", &news,
       R"({"items":[{"id":"1","url":"u","title":"t","description":"d","category":"c"}]})",
       "missing field `slug` at line 1 column 75"},
      {"news pack twice", &news, R"({"items":[{"packId":null,"packId":"a"}]})",
       "duplicate field `packId` at line 1 column 33"},
      {"news 7 elements", &news, R"({"items":[)" + news_7 + "]]}",
       "invalid length 7, expected struct LauncherNewsItem with 8 elements at line 1 column 49"},
      {"news 8 elements", &news, R"({"items":[)" + news_7 + ",null]]}", "OK"},
      {"news item string", &news, R"({"items":["x"]})",
       "invalid type: string \"x\", expected struct LauncherNewsItem at line 1 column 13"},
      {"news after value", &news, R"({"items":[]} x)", "trailing characters at line 1 column 14"},
      // InstalledPack
      {"installed required only", &installed,
       R"({"minecraftVersion":"1","loader":"f","loaderVersion":"2"})", "OK"},
      {"installed key case", &installed,
       R"({"Loader":"forge","minecraftVersion":"1","loaderVersion":"2"})",
       "missing field `loader`"},
      {"installed lacks two", &installed, R"({"minecraftVersion":"1"})", "missing field `loader`"},
      {"installed version null", &installed, R"({"minecraftVersion":null})",
       "invalid type: null, expected a string at line 1 column 24"},
      {"installed array", &installed, R"(["1","f","2",null,null])", "OK"},
      {"installed 3 elements", &installed, R"(["1","f","2"])",
       "invalid length 3, expected struct InstalledPack with 5 elements"},
      {"installed 6 elements", &installed, R"(["1","f","2",null,null,"x"])",
       "trailing characters at line 1 column 24"},
      {"installed null", &installed, "null",
       "invalid type: null, expected struct InstalledPack at line 1 column 4"},
      {"installed empty", &installed, "", "EOF while parsing a value at line 1 column 0"},
      // LoginUser inside LoginResponse
      {"user minimal", &login, R"({"user":{"id":"1","nickname":"n"}})", "OK"},
      {"user empty", &login, R"({"user":{}})", "missing field `id` at line 1 column 10"},
      {"user nickname only", &login, R"({"user":{"nickname":"n"}})",
       "missing field `id` at line 1 column 24"},
      {"user id only", &login, R"({"user":{"id":"1"}})",
       "missing field `nickname` at line 1 column 18"},
      {"user id number", &login, R"({"user":{"id":7}})",
       "invalid type: integer `7`, expected a string at line 1 column 15"},
      {"user email null", &login, R"({"user":{"email":null}})",
       "invalid type: null, expected a string at line 1 column 21"},
      {"user privilege null", &login, R"({"user":{"privilege":null}})",
       "invalid type: null, expected a string at line 1 column 25"},
      {"user level extremes", &login,
       R"({"user":{"id":"1","nickname":"n","privilegeLevel":-2147483648},"error":"2147483647"})",
       "OK"},
      {"user level exponent", &login, R"({"user":{"privilegeLevel":1e2}})",
       "invalid type: floating point `100.0`, expected i32 at line 1 column 29"},
      {"user level string", &login, R"({"user":{"privilegeLevel":"5"}})",
       "invalid type: string \"5\", expected i32 at line 1 column 29"},
      {"user username", &login, R"({"user":{"id":"1","username":"n"}})",
       "missing field `nickname` at line 1 column 33"},
      {"user skin twice", &login, R"({"user":{"skinUrl":null,"skinUrl":"s"}})",
       "duplicate field `skinUrl` at line 1 column 33"},
      {"user 7 elements", &login, R"({"user":)" + user_strings + "]}", "OK"},
      {"user 9 elements", &login, R"({"user":)" + user_strings + R"(,"VIP",3]})", "OK"},
      {"user 10 elements", &login, R"({"user":)" + user_strings + R"(,"VIP",3,1]})",
       "trailing characters at line 1 column 51"},
      {"user 0 elements", &login, R"({"user":[]})",
       "invalid length 0, expected struct LoginUser with 9 elements at line 1 column 10"},
      {"user 1 element", &login, R"({"user":["1"]})",
       "invalid length 1, expected struct LoginUser with 9 elements at line 1 column 13"},
      {"user 3 elements", &login, R"({"user":["1","n",""]})",
       "invalid length 4, expected struct LoginUser with 9 elements at line 1 column 20"},
      {"user 5 elements", &login, R"({"user":["1","n","","R",null]})",
       "invalid length 5, expected struct LoginUser with 9 elements at line 1 column 29"},
      {"user 6 elements", &login, R"({"user":["1","n","","R",null,null]})",
       "invalid length 6, expected struct LoginUser with 9 elements at line 1 column 34"},
      {"user email null in array", &login, R"({"user":["1","n",null]})",
       "invalid type: null, expected a string at line 1 column 21"},
      {"user trailing comma", &login, R"({"user":["1","n",]})",
       "trailing comma at line 1 column 18"},
      {"user string", &login, R"({"user":"x"})",
       "invalid type: string \"x\", expected struct LoginUser at line 1 column 11"},
      {"user true", &login, R"({"user":true})",
       "invalid type: boolean `true`, expected struct LoginUser at line 1 column 12"},
      // LoginResponse
      {"login empty", &login, "{}", "OK"},
      {"login all null", &login, R"({"user":null,"launcherSession":null,"error":null})", "OK"},
      {"login array nulls", &login, "[null,null,null]", "OK"},
      {"login empty array", &login, "[]",
       "invalid length 0, expected struct LoginResponse with 3 elements at line 1 column 2"},
      {"login 2 elements", &login, "[null,null]",
       "invalid length 2, expected struct LoginResponse with 3 elements at line 1 column 11"},
      {"login 4 elements", &login, "[null,null,null,null]",
       "trailing characters at line 1 column 17"},
      {"login error twice", &login, R"({"error":null,"error":"x"})",
       "duplicate field `error` at line 1 column 21"},
      {"login session number", &login, R"({"launcherSession":5})",
       "invalid type: integer `5`, expected a string at line 1 column 20"},
      {"login null", &login, "null",
       "invalid type: null, expected struct LoginResponse at line 1 column 4"},
      {"login undeclared", &login, R"({"status":{"a":[1]},"error":"bad","n":1})", "OK"},
      // Bridge
      {"request nested undeclared", &join_request,
       R"({"a":{"b":[{"c":[]}]},"nickname":"n","d":[[]]})", "OK"},
      {"request nickname null", &join_request, R"({"nickname":null})",
       "invalid type: null, expected a string at line 1 column 16"},
      {"response reversed", &join_response, R"({"expiresAt":"e","token":"t","ttl":60})", "OK"},
      {"response expiry number", &join_response, R"({"token":"t","expiresAt":5})",
       "invalid type: integer `5`, expected a string at line 1 column 26"},
      {"response neither", &join_response, R"({"x":1})",
       "missing field `token` at line 1 column 7"},
      {"response lacks expiry", &join_response, R"({"token":"t"})",
       "missing field `expiresAt` at line 1 column 13"},
      {"response array", &join_response, R"(["t","e"])", "OK"},
      {"response 3 elements", &join_response, R"(["t","e","x"])",
       "trailing characters at line 1 column 10"},
      // Modrinth
      {"versions empty", &modrinth, "[]", "OK"},
      {"versions object", &modrinth, "{}",
       "invalid type: map, expected a sequence at line 1 column 0"},
      {"version no files", &modrinth, R"([{"files":[]}])", "OK"},
      {"version lacks files", &modrinth, R"([{"id":"x"}])",
       "missing field `files` at line 1 column 11"},
      {"version files null", &modrinth, R"([{"files":null}])",
       "invalid type: null, expected a sequence at line 1 column 14"},
      {"version twice", &modrinth, R"([{"files":[],"files":[]}])",
       "duplicate field `files` at line 1 column 20"},
      {"version array form", &modrinth, "[[[]]]", "OK"},
      {"version array empty", &modrinth, "[[]]",
       "invalid length 0, expected struct ModrinthVersion with 1 element at line 1 column 3"},
      {"file lacks two", &modrinth, R"([{"files":[{"url":"u"}]}])",
       "missing field `filename` at line 1 column 22"},
      {"file primary string", &modrinth, R"([{"files":[{"primary":"true"}]}])",
       "invalid type: string \"true\", expected a boolean at line 1 column 28"},
      {"file array", &modrinth, R"([{"files":[["u","f.jar",true]],"x":{}}])", "OK"},
      {"file array short", &modrinth, R"([{"files":[["u","f.jar"]]}])",
       "invalid length 2, expected struct ModrinthFile with 3 elements at line 1 column 24"},
      {"file url null", &modrinth, R"([{"files":[{"url":null}]}])",
       "invalid type: null, expected a string at line 1 column 22"},
      // Asset index
      {"assets empty map", &assets, R"({"objects":{}})", "OK"},
      {"assets list", &assets, R"({"objects":[]})",
       "invalid type: sequence, expected a map at line 1 column 11"},
      {"assets null", &assets, R"({"objects":null})",
       "invalid type: null, expected a map at line 1 column 15"},
      {"asset size zero", &assets, R"({"objects":{"a":{"hash":"h","size":0}}})", "OK"},
      {"asset size negative", &assets, R"({"objects":{"a":{"hash":"h","size":-1}}})",
       "invalid value: integer `-1`, expected u64 at line 1 column 37"},
      {"asset size max", &assets, R"({"objects":{"a":{"hash":"h","size":18446744073709551615}}})",
       "OK"},
      {"asset array", &assets, R"({"objects":{"a":["h",1]}})", "OK"},
      {"asset string", &assets, R"({"objects":{"a":"x"}})",
       "invalid type: string \"x\", expected struct AssetObject at line 1 column 19"},
      {"asset hash twice", &assets, R"({"objects":{"a":{"hash":"h","hash":"i"}}})",
       "duplicate field `hash` at line 1 column 34"},
      {"assets empty", &assets, "{}", "missing field `objects` at line 1 column 2"},
      {"assets empty array", &assets, "[]",
       "invalid length 0, expected struct AssetIndex with 1 element at line 1 column 2"},
      {"assets array form", &assets, R"([{"a":["h",1]}])", "OK"},
  };
}

// Value-parameterized fixture, so each Case row runs as its own test.
class RecordReaders : public testing::TestWithParam<Case> {};

TEST_P(RecordReaders, GiveTheExpectedOutcome) {
  const Case& c = GetParam();
  // The reader gives "OK" or the rendered error. expected_outcome adds the end-of-input position
  // where the row leaves it out.
  EXPECT_EQ((*c.reader)(c.input), expected_outcome(c));
}

// case_name maps each non-alphanumeric character to '_', so "pack 16 elements" runs as
// pack_16_elements. Two row names that differ only in punctuation would map to the same test name.
INSTANTIATE_TEST_SUITE_P(Table, RecordReaders, testing::ValuesIn(cases()),
                         [](const auto& info) { return case_name(info.param.name); });

// The compact writer emits all seventeen keys in declared order. Absent optionals are written as
// null rather than dropped, so its output is longer than the input it read.
TEST(RecordValues, PackWithRequiredKeysWritesAllSeventeen) {
  auto read = read_json<LauncherPack>(required_pack, InputMode::bytes);
  ASSERT_TRUE(read.ok());
  std::string written;
  write_launcher_pack(written, *read);
  EXPECT_EQ(
      written,
      R"({"id":"p","name":"n","version":"1","minecraftVersion":"1.20.1","loader":"fabric",)"
      R"("loaderVersion":"0.15","modCount":3,"totalSizeBytes":10,"description":"d","iconUrl":null,)"
      R"("archiveUrl":"u","archiveSha1":null,"archiveType":null,"forgeInstallerUrl":null,)"
      R"("forgeInstallerSha1":null,"forgeVersionId":null,"assetIndexId":null})");
  // A pack list is the compact pack texts joined by bare commas. An empty list is "[]".
  EXPECT_EQ(write_launcher_packs({*read, *read}), "[" + written + "," + written + "]");
  EXPECT_EQ(write_launcher_packs({}), "[]");

  // The seventeenth element "5" fills assetIndexId, while the null tenth element leaves iconUrl as
  // nullopt.
  auto from_array = read_json<LauncherPack>(pack_16 + ",\"5\"]", InputMode::bytes);
  ASSERT_TRUE(from_array.ok());
  EXPECT_EQ(from_array->asset_index_id, "5");
  EXPECT_EQ(from_array->icon_url, std::nullopt);
  // Reading the pretty output back through the object form gives an equal pack. That shows the
  // writer's key names and the reader's key names agree for every field.
  auto again = read_json<LauncherPack>(write_launcher_pack_pretty(*from_array), InputMode::bytes);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *from_array);
}

// Both counts sit at their type maximum. If the writer went through a double, the size would print
// as 1.8446744073709552e+19, which the reader rejects as a floating point value.
TEST(RecordValues, PackSizeRoundTripsInFull) {
  LauncherPack pack;
  pack.total_size_bytes = std::numeric_limits<std::uint64_t>::max();
  pack.mod_count = std::numeric_limits<std::uint32_t>::max();
  std::string text;
  write_launcher_pack(text, pack);
  // Integers are checked in the compact text as exact digits, adjacent and in declared order.
  EXPECT_NE(text.find(R"("modCount":4294967295,"totalSizeBytes":18446744073709551615,)"),
            std::string::npos);
  auto back = read_json<LauncherPack>(text, InputMode::bytes);
  ASSERT_TRUE(back.ok()) << back.error();
  // Whole-struct equality, so the defaulted fields also survive the trip.
  EXPECT_EQ(*back, pack);
}

// Two identical packs stay two entries in order. A launcher key that is not sent reads as nullopt.
TEST(RecordValues, ManifestKeepsPacksAndLauncherFields) {
  auto read = parse_packs_manifest(R"({"launcherVersion":"0.2","packs":[)" + required_pack + "," +
                                   required_pack + "]}");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->launcher_version, "0.2");
  EXPECT_EQ(read->launcher_download_url, std::nullopt);
  ASSERT_EQ(read->packs.size(), 2u);
  EXPECT_EQ(read->packs[1].loader_version, "0.15");
}

// A default result still writes all seven keys, with empty arrays, false and nulls.
TEST(RecordValues, UpdateCheckResultWritesEveryKey) {
  EXPECT_EQ(
      serialize_update_check_result({}),
      R"({"packs":[],"updatedPackIds":[],"newPackIds":[],"launcherUpdateAvailable":false,)"
      R"("latestLauncherVersion":null,"launcherDownloadUrl":null,"launcherDownloadSha1":null})");
  UpdateCheckResult result;
  result.updated_pack_ids = {"a", "b"};
  result.new_pack_ids = {"c"};
  result.launcher_update_available = true;
  // An optional set to an empty string is written as "", which differs from an unset one written
  // as null.
  result.latest_launcher_version = "";
  result.launcher_download_sha1 = "ff";
  EXPECT_EQ(
      serialize_update_check_result(result),
      R"({"packs":[],"updatedPackIds":["a","b"],"newPackIds":["c"],"launcherUpdateAvailable":true,)"
      R"("latestLauncherVersion":"","launcherDownloadUrl":null,"launcherDownloadSha1":"ff"})");
}

// The first item arrives in array form with a null packId. The second arrives as an object with an
// undeclared image key, next to an undeclared total. The writer emits exactly the eight declared
// keys in declared order, so image is dropped and the null packId is written out.
TEST(RecordValues, NewsItemsWriteBackTheirEightKeys) {
  auto read = parse_launcher_news(
      R"({"items":[)" + news_7 +
      R"(,null],{"id":"2","slug":"s","url":"u","title":"t","description":"d",)"
      R"("date":"today","category":"c","packId":"p","image":"i.png"}],"total":2})");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(
      write_launcher_news_items(read->items),
      R"([{"id":"1","slug":"s","url":"/u","title":"t","description":"d","date":"2024-01-01",)"
      R"("category":"c","packId":null},{"id":"2","slug":"s","url":"u","title":"t","description":"d",)"
      R"("date":"today","category":"c","packId":"p"}])");
  // An empty item list is written as "[]".
  EXPECT_EQ(write_launcher_news_items({}), "[]");
}

// Keys may come in any order, and an undeclared modCount is ignored. Values keep their case.
TEST(RecordValues, InstalledPackReadsItsFiveKeys) {
  auto read =
      read_installed_pack(R"({"loader":"Forge","forgeVersionId":"","minecraftVersion":"1.20.1",)"
                          R"("loaderVersion":"47.2.0","assetIndexId":null,"modCount":3})");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->loader, "Forge");
  // An empty forgeVersionId stays "", distinct from nullopt, while a null assetIndexId becomes
  // nullopt.
  EXPECT_EQ(read->forge_version_id, "");
  EXPECT_EQ(read->asset_index_id, std::nullopt);
}

// Only id and nickname are given, so every other user field takes its default. An empty nickname
// is accepted as present.
TEST(RecordValues, LoginUserDefaults) {
  auto minimal =
      read_login_response(R"({"user":{"id":"1","nickname":""},"launcherSession":"tok"})");
  ASSERT_TRUE(minimal.ok());
  ASSERT_TRUE(minimal->user.has_value());
  const LoginUser& user = *minimal->user;
  EXPECT_EQ(user.nickname, "");
  EXPECT_EQ(user.email, "");
  EXPECT_EQ(user.role, "USER");
  // privilege has a non-empty default of its own, unlike email.
  EXPECT_EQ(user.privilege, "\xD0\x98\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA");
  EXPECT_EQ(user.privilege_level, 0);
  EXPECT_EQ(user.skin_model, std::nullopt);
  EXPECT_EQ(minimal->launcher_session, "tok");
  EXPECT_EQ(minimal->error, std::nullopt);

  // An eight-element user is accepted: the eighth element sets privilege and the absent ninth
  // leaves privilegeLevel at 0. The array form takes seven to nine elements, while six is an
  // invalid length.
  auto from_array = read_login_response(R"({"user":)" + user_strings + R"(,"VIP"]})");
  ASSERT_TRUE(from_array.ok());
  EXPECT_EQ(from_array->user->privilege, "VIP");
  EXPECT_EQ(from_array->user->privilege_level, 0);

  // The i32 maximum reads exactly. The minimum is covered by the "user level extremes" row.
  auto extremes =
      read_login_response(R"({"user":{"id":"1","nickname":"n","privilegeLevel":2147483647}})");
  ASSERT_TRUE(extremes.ok());
  EXPECT_EQ(extremes->user->privilege_level, 2147483647);
  // A null user reads as no user, and the error text comes through alongside it.
  auto absent = read_login_response(R"({"user":null,"error":"Invalid"})");
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->user.has_value());
  EXPECT_EQ(absent->error, "Invalid");
}

// The session writer puts the user first, then the token. It writes the nickname under the key
// "username", which LoginResponse input does not read as nickname. Null avatar and skin are
// written out, and a negative level stays signed.
TEST(RecordValues, LauncherSessionWritesTheProfile) {
  LauncherSession session;
  // Aggregate order: id, nickname, email, role, avatar, skin, skin model, privilege, privilege
  // level.
  session.user = {"7", "Steve", "", "USER", std::nullopt, std::nullopt, "STEVE", "VIP", -1};
  session.token = "t\"k";
  EXPECT_EQ(
      serialize_launcher_session(session),
      R"({"user":{"id":"7","username":"Steve","email":"","role":"USER","avatarUrl":null,"skinUrl":null,)"
      R"("skinModel":"STEVE","privilege":"VIP","privilegeLevel":-1},"token":"t\"k"})");
  // write_launcher_profile writes the same user object on its own, so its keys match the session's
  // "user" value.
  session.user.avatar_url = "https://site/a.png";
  session.user.privilege_level = std::numeric_limits<std::int32_t>::min();
  std::string profile;
  write_launcher_profile(profile, session.user);
  EXPECT_NE(profile.find(R"("avatarUrl":"https://site/a.png","skinUrl":null)"), std::string::npos);
  // The i32 minimum is written exactly.
  EXPECT_NE(profile.find(R"("privilegeLevel":-2147483648})"), std::string::npos);
}

// The reader ignores ttl and key order, and the writer always puts token before expiresAt.
TEST(RecordValues, JoinTokenResponseWritesTokenFirst) {
  auto read =
      read_join_token_response(R"({"expiresAt":"2030-01-01T00:00:00Z","ttl":60,"token":"abc"})");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(write_join_token_response(*read),
            R"({"token":"abc","expiresAt":"2030-01-01T00:00:00Z"})");
  // A one-element array fills the request's single nickname field.
  auto nickname = read_join_token_request(R"(["Steve"])");
  ASSERT_TRUE(nickname.ok());
  EXPECT_EQ(nickname->nickname, "Steve");
}

// A file list may mix object and array forms, and reply order is kept. An undeclared size key is
// skipped. A version needs only files, as the second one shows.
TEST(RecordValues, ModrinthFilesInReplyOrder) {
  auto read = parse_modrinth_versions(
      R"([{"id":"v1","files":[{"url":"u1","filename":"a.jar","primary":false,"size":3},["u2","b.jar",true]]},)"
      R"({"files":[]}])");
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read->size(), 2u);
  ASSERT_EQ((*read)[0].files.size(), 2u);
  EXPECT_EQ((*read)[0].files[0].filename, "a.jar");
  EXPECT_FALSE((*read)[0].files[0].primary);
  EXPECT_EQ((*read)[0].files[1].url, "u2");
  EXPECT_TRUE((*read)[0].files[1].primary);
  EXPECT_TRUE((*read)[1].files.empty());
}

TEST(RecordValues, AssetIndexKeepsTheLastOfARepeatedName) {
  auto read = parse_asset_index(
      R"({"objects":{"icons/a.png":{"hash":"aa11","size":1},"b":{"hash":"bb","size":2},)"
      R"("icons\/\u0061.png":{"hash":"cc33","size":3}},"virtual":false})");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->objects.size(), 2u);
  EXPECT_EQ(read->objects.at("icons/a.png"), (AssetObject{"cc33", 3}));
  EXPECT_EQ(read->objects.at("b"), (AssetObject{"bb", 2}));
  std::vector<std::string> names;
  for (const auto& [name, object] : read->objects) names.emplace_back(name);
  // Iteration follows first insertion, not byte order. A sorted map would list "b" first, since
  // 'b' (0x62) sorts before 'i' (0x69).
  EXPECT_EQ(names, (std::vector<std::string>{"icons/a.png", "b"}));  // first place kept
}

}  // namespace
}  // namespace vesko::formats
