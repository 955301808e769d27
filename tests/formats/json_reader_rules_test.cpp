// The reading rules of every JSON reader, on real records: failure texts
// with their line and column, and what reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formats/json.hpp"
#include "reader_cases.hpp"

namespace vesko::formats {
namespace {

using namespace testing_support;

// Concatenates part the given number of times; repeat("[", 3) gives "[[[". The nesting cases use
// it for 100000-deep skipped values and for the limit rows. Since repeat("{\"a\":", 128) is 640
// bytes of openers, the 128th brace falls at column 127 * 5 + 1 = 636.
std::string repeat(std::string_view part, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += part;
  return out;
}

// A manifest whose one pack has `modCount` V (and nothing else).
std::string mod_count(std::string_view value) {
  // The prefix is 22 bytes, so the value starts at column 23: "+1" and "NaN" fail there, "01" at
  // 24, and "4294967296" at 32, its last digit. Numbers that fail are echoed in shortest form: 1e2
  // as `100.0` and -0 as `-0.0`. Below 1e-5 or from 1e16 up they are shown in exponent form.
  // Integers past the u64 or i64 range are reported as floating point.
  return R"({"packs":[{"modCount":)" + std::string(value) + "}]}";
}

// Each row gives a name, the reader to run, the input, and either "OK" or the exact failure text
// with line and column. Columns count bytes, not characters: in "columns count bytes" the two-byte
// character puts the 5 at byte 22. Duplicates are checked only for declared fields, and a
// duplicate is reported before a missing field. Skipped values are not checked for range,
// surrogates or UTF-8, nor held to the 128 nesting limit, but must be well formed. In "skip
// unbalanced", 5 bytes of prefix and 1000 brackets put the comma at 1006.
const Case cases[] = {
    // Document
    {"empty", &join_request, "", "EOF while parsing a value at line 1 column 0"},
    {"blanks", &join_request, "  \n ", "EOF while parsing a value at line 2 column 1"},
    {"byte order mark", &join_request, "\xEF\xBB\xBF{\"nickname\":\"a\"}",
     "expected value at line 1 column 1"},
    {"form feed is no blank", &join_request, "\f{\"nickname\":\"a\"}",
     "expected value at line 1 column 1"},
    {"line feed after", &join_request, "{\"nickname\":\"a\"}\n", "OK"},
    {"stray letter after", &join_request, R"({"nickname":"a"} x)",
     "trailing characters at line 1 column 18"},
    {"comma after", &join_request, R"({"nickname":"a"},)",
     "trailing characters at line 1 column 17"},
    {"second value", &join_request, R"({"nickname":"a"}{})",
     "trailing characters at line 1 column 17"},
    {"top null", &join_request, "null",
     "invalid type: null, expected struct JoinTokenRequest at line 1 column 4"},
    {"top string", &join_request, R"("abc")",
     "invalid type: string \"abc\", expected struct JoinTokenRequest at line 1 column 5"},
    {"second line", &join_request, "{\n  \"nickname\": 5\n}",
     "invalid type: integer `5`, expected a string at line 2 column 15"},
    {"columns count bytes", &join_request, "{\"x\":\"\xC3\xA9\",\"nickname\":5}",
     "invalid type: integer `5`, expected a string at line 1 column 22"},
    // Object form
    {"eof after brace", &join_request, "{", "EOF while parsing an object at line 1 column 1"},
    {"eof after key", &join_request, R"({"nickname")",
     "EOF while parsing an object at line 1 column 11"},
    {"eof after member", &join_request, R"({"nickname":"a")",
     "EOF while parsing an object at line 1 column 15"},
    {"eof after colon", &join_request, R"({"nickname":)",
     "EOF while parsing a value at line 1 column 12"},
    {"eof after comma", &join_request, R"({"nickname":"a",)",
     "EOF while parsing a value at line 1 column 16"},
    {"no colon", &join_request, R"({"nickname" "a"})", "expected `:` at line 1 column 13"},
    {"no comma", &join_request, R"({"nickname":"a" "b"})",
     "expected `,` or `}` at line 1 column 17"},
    {"trailing comma", &join_request, R"({"nickname":"a",})", "trailing comma at line 1 column 17"},
    {"bare key", &join_request, R"({nickname:"a"})", "key must be a string at line 1 column 2"},
    {"list for string", &join_request, R"({"nickname":[1]})",
     "invalid type: sequence, expected a string at line 1 column 12"},
    {"map for string", &join_request, R"({"nickname":{}})",
     "invalid type: map, expected a string at line 1 column 12"},
    // Keys
    {"missing", &join_request, "{}", "missing field `nickname` at line 1 column 2"},
    {"escaped key", &join_request, R"({"nick\u006eame":"a"})", "OK"},
    {"key case differs", &join_request, R"({"Nickname":"a"})",
     "missing field `nickname` at line 1 column 16"},
    {"duplicate equal", &join_request, R"({"nickname":"a","nickname":"a"})",
     "duplicate field `nickname` at line 1 column 26"},
    {"duplicate after blanks", &join_request, R"({"nickname":"a","nickname" :"b"})",
     "duplicate field `nickname` at line 1 column 27"},
    {"undeclared repeats", &join_request, R"({"x":1,"x":2,"nickname":"a"})", "OK"},
    {"duplicate after null", &installed, R"({"forgeVersionId":null,"forgeVersionId":"x"})",
     "duplicate field `forgeVersionId` at line 1 column 39"},
    {"missing second", &installed, R"({"minecraftVersion":"1"})",
     "missing field `loader` at line 1 column 24"},
    {"duplicate beats missing", &login, R"({"user":{"nickname":"n","nickname":"m"}})",
     "duplicate field `nickname` at line 1 column 34"},
    {"null on defaulted", &login, R"({"user":{"id":"1","nickname":"n","role":null}})",
     "invalid type: null, expected a string at line 1 column 44"},
    {"first required named", &join_response, R"({"expiresAt":"e"})",
     "missing field `token` at line 1 column 17"},
    // Array form
    {"array form", &join_request, R"(["a"])", "OK"},
    {"array too short", &join_request, "[]",
     "invalid length 0, expected struct JoinTokenRequest with 1 element at line 1 column 2"},
    {"array extra element", &join_request, R"(["a","b"])",
     "trailing characters at line 1 column 6"},
    {"array trailing comma", &join_request, R"(["a",])", "trailing comma at line 1 column 6"},
    {"array comma then eof", &join_request, R"(["a",)", "trailing characters at line 1 column 5"},
    {"array eof", &join_request, R"(["a")", "EOF while parsing a list at line 1 column 4"},
    {"array eof at start", &join_request, "[", "EOF while parsing a list at line 1 column 1"},
    {"array one of two", &join_response, R"(["t"])",
     "invalid length 1, expected struct JoinTokenResponse with 2 elements at line 1 column 5"},
    {"array no comma", &join_response, R"(["t" "e"])", "expected `,` or `]` at line 1 column 6"},
    {"array inner trailing comma", &join_response, R"(["t",])",
     "trailing comma at line 1 column 6"},
    {"array eof after comma", &join_response, R"(["t",)",
     "EOF while parsing a value at line 1 column 5"},
    {"nested array short", &login, R"({"user":["1","n"]})",
     "invalid length 4, expected struct LoginUser with 9 elements at line 1 column 17"},
    {"nested array defaults", &login, R"({"user":["1","n","","USER",null,null,null]})", "OK"},
    {"manifest array short", &manifest, "[null,null,null]",
     "invalid length 3, expected struct PacksManifest with 4 elements at line 1 column 16"},
    {"manifest array long", &manifest, "[null,null,null,[],1]",
     "trailing characters at line 1 column 20"},
    {"manifest array", &manifest, "[null,null,null,[]]", "OK"},
    // Skipped values
    {"skip nested", &join_request, R"({"x":[[[{"a":[1,{"b":null}]}]]],"nickname":"a"})", "OK"},
    {"skip deep", &join_request,
     "{\"x\":" + repeat("[", 100000) + repeat("]", 100000) + ",\"nickname\":\"a\"}", "OK"},
    {"skip deep objects", &join_request,
     "{\"x\":" + repeat("{\"a\":", 100000) + "1" + repeat("}", 100000) + ",\"nickname\":\"a\"}",
     "OK"},
    {"skip unbalanced", &join_request, "{\"x\":" + repeat("[", 1000) + ",\"nickname\":\"a\"}",
     "expected value at line 1 column 1006"},
    {"skip comma bracket", &join_request, R"({"x":[1,],"nickname":"a"})",
     "expected value at line 1 column 9"},
    {"skip comma brace", &join_request, R"({"x":{"a":1,},"nickname":"a"})",
     "key must be a string at line 1 column 13"},
    {"skip wrong closer", &join_request, R"({"x":[1})", "expected `,` or `]` at line 1 column 8"},
    {"skip bad escape", &join_request, R"({"x":"\q","nickname":"a"})",
     "invalid escape at line 1 column 8"},
    {"skip leading zero", &join_request, R"({"x":01})", "invalid number at line 1 column 7"},
    {"skip misspelled", &join_request, R"({"x":nul,"nickname":"a"})",
     "expected ident at line 1 column 9"},
    {"skip unchecked", &join_request,
     "{\"x\":1e400,\"x\":\"\\ud83d\",\"x\":\"\xFF\",\"nickname\":\"a\"}", "OK"},
    {"skip number eof", &join_request, R"({"x":1.)", "invalid number at line 1 column 7"},
    {"skip eof in list", &join_request, R"({"x":[1)",
     "EOF while parsing a list at line 1 column 7"},
    {"undeclared key utf8", &join_request, "{\"\xFF\":1,\"nickname\":\"a\"}",
     "invalid unicode code point at line 1 column 4"},
    // Numbers in a u32 field
    {"u32 max", &manifest, mod_count("4294967295"), "missing field `id` at line 1 column 33"},
    {"u32 over", &manifest, mod_count("4294967296"),
     "invalid value: integer `4294967296`, expected u32 at line 1 column 32"},
    {"u32 negative", &manifest, mod_count("-1"),
     "invalid value: integer `-1`, expected u32 at line 1 column 24"},
    {"u32 fraction", &manifest, mod_count("1.0"),
     "invalid type: floating point `1.0`, expected u32 at line 1 column 25"},
    {"u32 exponent", &manifest, mod_count("1e2"),
     "invalid type: floating point `100.0`, expected u32 at line 1 column 25"},
    {"u32 minus zero", &manifest, mod_count("-0"),
     "invalid type: floating point `-0.0`, expected u32 at line 1 column 24"},
    {"u32 beyond u64", &manifest, mod_count("18446744073709551616"),
     "invalid type: floating point `1.8446744073709552e+19`, expected u32 at line 1 column 42"},
    {"u32 beyond i64", &manifest, mod_count("-9223372036854775809"),
     "invalid type: floating point `-9.223372036854776e+18`, expected u32 at line 1 column 42"},
    {"zero with huge exponent", &manifest, mod_count("0e400"),
     "invalid type: floating point `0.0`, expected u32 at line 1 column 27"},
    {"underflow", &manifest, mod_count("1e-400"),
     "invalid type: floating point `0.0`, expected u32 at line 1 column 28"},
    {"scientific small", &manifest, mod_count("1e-7"),
     "invalid type: floating point `1e-7`, expected u32 at line 1 column 26"},
    {"scientific large", &manifest, mod_count("1e16"),
     "invalid type: floating point `1e+16`, expected u32 at line 1 column 26"},
    {"plain small", &manifest, mod_count("0.00001"),
     "invalid type: floating point `0.00001`, expected u32 at line 1 column 29"},
    {"below plain", &manifest, mod_count("0.000001"),
     "invalid type: floating point `1e-6`, expected u32 at line 1 column 30"},
    {"subnormal", &manifest, mod_count("1e-310"),
     "invalid type: floating point `1e-310`, expected u32 at line 1 column 28"},
    {"plain with fraction", &manifest, mod_count("1234567890123456.5"),
     "invalid type: floating point `1234567890123456.5`, expected u32 at line 1 column 40"},
    {"out of range", &manifest, mod_count("1e400"), "number out of range at line 1 column 27"},
    {"plus sign", &manifest, mod_count("+1"), "expected value at line 1 column 23"},
    {"leading zero", &manifest, mod_count("01"), "invalid number at line 1 column 24"},
    {"lone minus", &manifest, mod_count("-"), "invalid number at line 1 column 24"},
    {"point without digits", &manifest, mod_count("1."), "invalid number at line 1 column 25"},
    {"exponent without digits", &manifest, mod_count("1e"), "invalid number at line 1 column 25"},
    {"minus infinity", &manifest, mod_count("-Infinity"), "invalid number at line 1 column 24"},
    {"NaN", &manifest, mod_count("NaN"), "expected value at line 1 column 23"},
    {"string for u32", &manifest, mod_count(R"("12")"),
     "invalid type: string \"12\", expected u32 at line 1 column 26"},
    {"list for u32", &manifest, mod_count("[]"),
     "invalid type: sequence, expected u32 at line 1 column 22"},
    {"described string", &manifest, mod_count("\"a\\\"b\\\\c\\n\\t\\r\\u0000\\u0001\x7F\xC3\xA9\""),
     "invalid type: string \"a\\\"b\\\\c\\n\\t\\r\\0\\u{1}\\u{7f}\xC3\xA9\", expected u32 at line "
     "1 column 52"},
    {"described c1 control", &manifest, mod_count("\"\\u0085\\u001b\""),
     "invalid type: string \"\\u{85}\\u{1b}\", expected u32 at line 1 column 36"},
    {"number ends input", &join_request, "-", "EOF while parsing a value at line 1 column 1"},
    {"fraction ends input", &untyped, "1.", "EOF while parsing a value at line 1 column 2"},
    {"exponent ends input", &untyped, "1e+", "EOF while parsing a value at line 1 column 3"},
    {"i32 over", &login, R"({"user":{"privilegeLevel":2147483648}})",
     "invalid value: integer `2147483648`, expected i32 at line 1 column 36"},
    {"i32 under", &login, R"({"user":{"privilegeLevel":-2147483649}})",
     "invalid value: integer `-2147483649`, expected i32 at line 1 column 37"},
    {"i32 whole float", &login, R"({"user":{"privilegeLevel":3.0}})",
     "invalid type: floating point `3.0`, expected i32 at line 1 column 29"},
    {"u64 max", &assets, R"({"objects":{"a":{"size":18446744073709551615}}})",
     "missing field `hash` at line 1 column 45"},
    // Literals
    {"misspelled null", &login, R"({"user":nul })", "expected ident at line 1 column 12"},
    {"null cut short", &login, R"({"user":nu)", "EOF while parsing a value at line 1 column 10"},
    {"misspelled true", &untyped, "[tru]", "expected ident at line 1 column 5"},
    // Strings
    {"raw tab", &join_request, "{\"nickname\":\"a\tb\"}",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 15"},
    {"eof in string", &join_request, R"({"nickname":"abc)",
     "EOF while parsing a string at line 1 column 16"},
    {"eof in escape", &join_request, R"({"nickname":"\u12)",
     "EOF while parsing a string at line 1 column 17"},
    {"bad escape", &join_request, R"({"nickname":"a\x"})", "invalid escape at line 1 column 16"},
    {"bad hex digit", &join_request, R"({"nickname":"\u12G4"})",
     "invalid escape at line 1 column 19"},
    {"raw line feed", &join_request, "{\"nickname\":\"a\nb\"}",
     "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
    {"upper case hex", &join_request, R"({"nickname":"\u00E9\uD83D\uDE00"})", "OK"},
    {"raw del and c1 bytes", &join_request, "{\"nickname\":\"\x7F\xC2\x85\"}", "OK"},
    {"surrogate pair", &join_request, R"({"nickname":"\ud83d\ude00"})", "OK"},
    {"trailing surrogate first", &join_request, R"({"nickname":"\ude00"})",
     "lone leading surrogate in hex escape at line 1 column 19"},
    {"leading then other", &join_request, R"({"nickname":"\ud83d\u0041"})",
     "lone leading surrogate in hex escape at line 1 column 25"},
    {"leading then letter", &join_request, R"({"nickname":"\ud83dx"})",
     "unexpected end of hex escape at line 1 column 20"},
    {"leading then quote", &join_request, R"({"nickname":"\ud83d"})",
     "unexpected end of hex escape at line 1 column 20"},
    {"invalid utf8", &join_request, "{\"nickname\":\"\xFF\"}",
     "invalid unicode code point at line 1 column 15"},
    {"encoded surrogate", &join_request, "{\"nickname\":\"\xED\xA0\x80\"}",
     "invalid unicode code point at line 1 column 17"},
    {"overlong", &join_request, "{\"nickname\":\"\xC0\xAF\"}",
     "invalid unicode code point at line 1 column 16"},
    {"escape error wins over utf8", &join_request, "{\"nickname\":\"\xFF\\q\"}",
     "invalid escape at line 1 column 16"},
    {"text mode takes bytes", &join_response, "{\"token\":\"\xFF\",\"expiresAt\":\"\"}", "OK"},
    {"nul and slash and del", &join_request, "{\"nickname\":\"\\u0000\\/\x7F\xC3\xA9\"}", "OK"},
    // Nesting
    {"127 arrays", &untyped, repeat("[", 127) + repeat("]", 127), "OK"},
    {"128 arrays", &untyped, repeat("[", 128) + repeat("]", 128),
     "recursion limit exceeded at line 1 column 128"},
    {"128 objects", &untyped, repeat("{\"a\":", 128) + "1" + repeat("}", 128),
     "recursion limit exceeded at line 1 column 636"},
    {"untyped out of range", &untyped, "1e400", "number out of range at line 1 column 5"},
    {"untyped trailing comma", &untyped, "[1,]", "trailing comma at line 1 column 4"},
    {"untyped object trailing comma", &untyped, R"({"a":1,})", "trailing comma at line 1 column 8"},
};

// Parameterised over the cases table, so each row runs as its own test and one broken rule does
// not hide the others.
class ReaderRules : public testing::TestWithParam<Case> {};

TEST_P(ReaderRules, GivesTheExpectedOutcome) {
  const Case& c = GetParam();
  // Calls the row's reader through its pointer and compares the whole result with what
  // expected_outcome builds from the row. Success rows and failure rows therefore share one
  // comparison.
  EXPECT_EQ((*c.reader)(c.input), expected_outcome(c));
}

// gtest parameter names take only letters, digits and underscores, but row names such as "eof
// after brace" hold spaces. case_name derives each instance name from the row name, and the row
// names differ from each other.
INSTANTIATE_TEST_SUITE_P(Table, ReaderRules, testing::ValuesIn(cases),
                         [](const auto& info) { return case_name(info.param.name); });

// Checks the decoded bytes, not just that the input is accepted: the escaped surrogate pair must
// become one four-byte UTF-8 sequence.
TEST(ReaderValues, DecodesStringsExactly) {
  auto emoji = read_join_token_request(R"({"nickname":"\ud83d\ude00"})");
  ASSERT_TRUE(emoji.ok());
  EXPECT_EQ(emoji->nickname, "\xF0\x9F\x98\x80");

  auto mixed = read_join_token_request("{\"nickname\":\"\\u0000\\/\x7F\xC3\xA9\"}");
  ASSERT_TRUE(mixed.ok());
  EXPECT_EQ(mixed->nickname, std::string("\0/\x7F\xC3\xA9", 5));
}

// find_string returns a pointer only for a member that exists and holds a string. A null member,
// an integer member, a missing name and a non-object receiver all give nullptr.
TEST(ReaderValues, FindStringOnlyAnswersForStringMembers) {
  auto object = parse_value(R"({"s":"text","n":null,"i":1})");
  ASSERT_TRUE(object.ok());
  ASSERT_NE(object->find_string("s"), nullptr);
  EXPECT_EQ(*object->find_string("s"), "text");
  EXPECT_EQ(object->find_string("n"), nullptr);
  EXPECT_EQ(object->find_string("i"), nullptr);
  EXPECT_EQ(object->find_string("missing"), nullptr);
  EXPECT_EQ(Value("text").find_string("s"), nullptr);
}

TEST(ReaderValues, ClassifiesUntypedNumbers) {
  auto object = parse_value(R"({"a":1,"a":2})");
  ASSERT_TRUE(object.ok());
  // parse_value keeps the later of two equal keys, whereas the typed readers fail on a repeated
  // declared field.
  EXPECT_EQ(*object->find("a"), Value(2));

  auto minus_zero = parse_value("-0");
  ASSERT_TRUE(minus_zero.ok());
  ASSERT_NE(minus_zero->get_if<double>(), nullptr);
  // -0 is read as a double so its sign survives; std::signbit sees the sign, where a comparison
  // with 0 would not.
  EXPECT_TRUE(std::signbit(*minus_zero->get_if<double>()));

  auto u64_max = parse_value("18446744073709551615");
  ASSERT_NE(u64_max->get_if<std::uint64_t>(), nullptr);
  // Integers keep an exact integer form at the range ends: u64 max stays uint64 and INT64_MIN
  // stays int64. One past u64 max becomes the double 2^64.
  EXPECT_EQ(*u64_max->get_if<std::uint64_t>(), 18446744073709551615u);

  auto i64_min = parse_value("-9223372036854775808");
  ASSERT_NE(i64_min->get_if<std::int64_t>(), nullptr);
  EXPECT_EQ(*i64_min->get_if<std::int64_t>(), INT64_MIN);

  auto beyond = parse_value("18446744073709551616");
  ASSERT_NE(beyond->get_if<double>(), nullptr);
  EXPECT_EQ(*beyond->get_if<double>(), 18446744073709551616.0);

  // The result must equal the literal 0.1, so the reader has to round the decimal to the same
  // nearest double the compiler picks.
  auto decimal = parse_value("0.1");
  ASSERT_NE(decimal->get_if<double>(), nullptr);
  EXPECT_EQ(*decimal->get_if<double>(), 0.1);
}

// When given a JsonReadFailure, read_join_token_request fills it in. Its kind sorts the failure
// into data, syntax or end of input, and text_with_path prefixes where it happened, as a member
// name or an array index such as [0].
TEST(ReaderValues, BridgeFailuresCarryKindAndPath) {
  struct Row {
    const char* input;
    JsonFailureKind kind;
    const char* text_with_path;
  };
  // Missing fields, duplicate fields, and a syntax error between members carry no path prefix.
  // Errors raised inside a member's value, even a skipped one like x, are prefixed with that
  // member.
  const Row rows[] = {
      {R"({"nickname":5})", JsonFailureKind::data,
       "nickname: invalid type: integer `5`, expected a string at line 1 column 13"},
      {"[5]", JsonFailureKind::data,
       "[0]: invalid type: integer `5`, expected a string at line 1 column 2"},
      {"{}", JsonFailureKind::data, "missing field `nickname` at line 1 column 2"},
      {R"({"nickname":"a","nickname":"b"})", JsonFailureKind::data,
       "duplicate field `nickname` at line 1 column 26"},
      {R"({"x":[1,],"nickname":"a"})", JsonFailureKind::syntax,
       "x: expected value at line 1 column 9"},
      {R"({"nickname":"a" x)", JsonFailureKind::syntax, "expected `,` or `}` at line 1 column 17"},
      {R"({"nickname":)", JsonFailureKind::end_of_input,
       "nickname: EOF while parsing a value at line 1 column 12"},
      {"", JsonFailureKind::end_of_input, "EOF while parsing a value at line 1 column 0"},
  };
  // SCOPED_TRACE tags every failure in this iteration with the input, so a failing row can be told
  // apart inside the loop.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    JsonReadFailure failure;
    // The failure argument is optional. Without it, as in DecodesStringsExactly, only the result
    // carries the error.
    auto result = read_join_token_request(row.input, &failure);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(failure.kind, row.kind);
    EXPECT_EQ(failure.text_with_path(), row.text_with_path);
    // The plain failure text must equal the result's error, so a caller that passes no failure
    // object sees the same message without the path.
    EXPECT_EQ(failure.text, result.error());
  }
}

}  // namespace
}  // namespace vesko::formats
