/*
 * Parses JSON text from one buffer, step by step, for the record readers. JsonReader keeps a byte
 * position and offers small steps that a caller drives in grammar order: peek, literals, strings,
 * numbers, the separators of members and elements, and skip_value. Each failure throws a
 * JsonReadError with a kind, a message and a byte offset. That offset is usually one past the
 * offending byte, so the rendered column points at the byte itself. Strings are returned as views
 * into the input or into a reused scratch buffer. Numbers become u64, i64 or double by their text.
 */
#include "formats/json_reader.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "formats/json_number.hpp"

// Failure points settled here where the rules leave a choice:
// - "trailing comma" is reported at the closing bracket or brace;
// - a further element after the last field of a record in array form is
//   "trailing characters" at the element's first byte, or at the end of the
//   input when nothing follows the comma;
// - "number out of range" is reported just after the number;
// - input that ends inside a number that is read ("-", "1.", "1e+") is "EOF
//   while parsing a value" at the end; inside a skipped value, or when a
//   byte follows ("1.}"), it is "invalid number";
// - a found string describes C0 controls, DEL and U+0080 to U+009F as
//   \u{..}, everything else as it is;
// - the path of a failure (kept for the bridge) names the key or position
//   whose value was being read, not the colon or comma around it.

namespace vesko::formats {
namespace {

// Every end_of_input failure in this file carries one of these four texts, at offset size_.
constexpr std::string_view eof_value = "EOF while parsing a value";
constexpr std::string_view eof_object = "EOF while parsing an object";
constexpr std::string_view eof_list = "EOF while parsing a list";
constexpr std::string_view eof_string = "EOF while parsing a string";

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// Gives -1 for any byte that is not a hex digit; read_hex4 turns that into "invalid escape".
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes without range checks. The callers here pass either a BMP value outside the surrogates or
// a combined pair up to 0x10FFFF. Example: 0xE9 becomes C3 A9.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Example: -1 gives "integer `-1`", and 1.5 gives "floating point `1.5`". A double goes through
// format_double, so 2^64 reads as "floating point `1.8446744073709552e+19`".
std::string describe_number(const JsonNumber& n) {
  switch (n.kind) {
    case JsonNumber::Kind::u64:
      return "integer `" + std::to_string(n.u) + "`";
    case JsonNumber::Kind::i64:
      return "integer `" + std::to_string(n.i) + "`";
    case JsonNumber::Kind::floating:
      break;
  }
  return "floating point `" + format_double(n.d) + "`";
}

// Moves `p` past the bytes of a string that need no attention (anything but
// the quote, the backslash and bytes below 0x20), eight at a time where it
// can; ORs every byte passed into `seen` (to tell whether any is non-ASCII).
const char* skip_plain_bytes(const char* p, const char* end, std::uint64_t& seen) {
  // Word-at-a-time test: (x - ones) & ~x has a high bit set for a zero byte. XOR with the quote or
  // backslash turns a match into zero, and subtracting 0x20 from each byte flags bytes below 0x20.
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    std::uint64_t quote = word ^ (ones * '"');
    std::uint64_t backslash = word ^ (ones * '\\');
    std::uint64_t special = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) |
                            ((word - ones * 0x20) & ~word);
    // A flagged word is left to the byte loop below, which decides exactly. A spurious flag only
    // costs speed.
    if ((special & highs) != 0) break;
    // `seen` collects every byte passed, so a scanner can tell cheaply whether it must run the
    // full UTF-8 check at all.
    seen |= word;
    p += 8;
  }
  while (p < end) {
    auto b = static_cast<unsigned char>(*p);
    if (b == '"' || b == '\\' || b < 0x20) break;
    seen |= b;
    ++p;
  }
  return p;
}

}  // namespace

// Accepts only lead bytes C2–DF, E0–EF and F0–F4, and so rejects stray continuation bytes, C0/C1
// overlongs and F5–FF. It then rejects overlong 3- and 4-byte forms, surrogates and values above
// 0x10FFFF. Example: E0 80 80 decodes to 0, which is below 0x800, so it fails.
bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) {
      ++p;
      continue;
    }
    int extra;
    std::uint32_t code;
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      code = b & 0x07;
    } else {
      return false;
    }
    // A lead needs `extra` bytes after it. Example: an E2 lead with only one byte left gives end -
    // p = 2 <= 2, so it fails.
    if (end - p <= extra) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[k] & 0x3F);
    }
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    p += extra + 1;
  }
  return true;
}

std::string describe_string(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "string \"";
  for (std::size_t k = 0; k < text.size(); ++k) {
    auto b = static_cast<unsigned char>(text[k]);
    std::uint32_t code = b;
    // C1 controls are only recognised in their UTF-8 form C2 80..C2 9F. Both bytes are consumed
    // and described as one code.
    bool c1 = b == 0xC2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
              static_cast<unsigned char>(text[k + 1]) <= 0x9F;
    if (c1) code = static_cast<unsigned char>(text[++k]);
    switch (code) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case 0:
        out += "\\0";
        continue;
      default:
        break;
    }
    if (code < 0x20 || code == 0x7F || c1) {
      out += "\\u{";
      if (code >= 0x10) out += hex[code >> 4];
      out += hex[code & 0xF];
      out += '}';
    } else {
      out += static_cast<char>(b);
    }
  }
  out += '"';
  return out;
}

// Every failure unwinds by throwing, so the step functions never return a partial result to their
// caller.
void JsonReader::fail(JsonFailureKind kind, std::string message, std::size_t offset) {
  throw JsonReadError{kind, std::move(message), offset};
}

// Example: index 3 pushes "[3]".
void JsonReader::push_index_segment(std::size_t index) {
  std::string segment(1, '[');
  segment += std::to_string(index);
  segment += ']';
  path_.push_back(std::move(segment));
}

// Segments starting with '[' attach directly and others take a dot. Example: ["items", "[0]",
// "name"] gives "items[0].name".
std::string JsonReader::path_text() const {
  std::string text;
  for (const std::string& segment : path_) {
    if (!text.empty() && segment.front() != '[') text += '.';
    text += segment;
  }
  return text;
}

// --- literals, strings, numbers ------------------------------------------------

void JsonReader::read_literal(std::string_view word) {
  // The caller has already seen word[0] through peek, so matching starts at 1. Example: "nulx"
  // fails at the 'x', reported one past it. Input ending inside the word is end_of_input.
  for (std::size_t k = 1; k < word.size(); ++k) {
    if (pos_ + k >= size_) fail(JsonFailureKind::end_of_input, std::string(eof_value), size_);
    if (data_[pos_ + k] != word[k]) fail(JsonFailureKind::syntax, "expected ident", pos_ + k + 1);
  }
  pos_ += word.size();
}

std::uint32_t JsonReader::read_hex4(bool& eof) {
  // pos_ is just after "\u".
  if (size_ - pos_ < 4) {
    eof = true;
    return 0;
  }
  std::uint32_t unit = 0;
  for (int k = 0; k < 4; ++k) {
    int v = hex_value(data_[pos_ + k]);
    if (v < 0) fail(JsonFailureKind::syntax, "invalid escape", pos_ + 4);
    unit = (unit << 4) | static_cast<std::uint32_t>(v);
  }
  pos_ += 4;
  return unit;
}

// Expects pos_ at the opening quote and leaves it just past the closing one. Plain runs are
// skipped in bulk, and only backslashes and control bytes stop the scan.
std::string_view JsonReader::scan_string() {
  const char* const end = data_ + size_;
  const char* p = data_ + pos_ + 1;
  const char* segment = p;
  std::uint64_t seen = 0;
  bool decoded = false;
  std::string_view text;
  for (;;) {
    p = skip_plain_bytes(p, end, seen);
    if (p == end) fail(JsonFailureKind::end_of_input, std::string(eof_string), size_);
    if (*p == '"') {
      if (decoded) {
        // Once a string had an escape, its last plain run goes into scratch_ and the result views
        // scratch_. That view lasts only until the next decoded string clears it.
        scratch_.append(segment, p);
        text = scratch_;
      } else {
        // No escape: the result is a view into the input itself, with no copy.
        text = std::string_view(segment, static_cast<std::size_t>(p - segment));
      }
      pos_ = static_cast<std::size_t>(p - data_) + 1;
      break;
    }
    if (static_cast<unsigned char>(*p) < 0x20)
      fail(JsonFailureKind::syntax,
           "control character (\\u0000-\\u001F) found while parsing a string",
           static_cast<std::size_t>(p - data_) + 1);
    // A backslash: decode into the scratch buffer from here on.
    if (!decoded) {
      // Cleared once per string, at its first backslash, so the decoded text accumulates across
      // every escape that follows.
      scratch_.clear();
      decoded = true;
    }
    scratch_.append(segment, p);
    pos_ = static_cast<std::size_t>(p - data_) + 1;
    if (pos_ >= size_) fail(JsonFailureKind::end_of_input, std::string(eof_string), size_);
    char escape = data_[pos_++];
    switch (escape) {
      case '"':
        scratch_ += '"';
        break;
      case '\\':
        scratch_ += '\\';
        break;
      case '/':
        scratch_ += '/';
        break;
      case 'b':
        scratch_ += '\b';
        break;
      case 'f':
        scratch_ += '\f';
        break;
      case 'n':
        scratch_ += '\n';
        break;
      case 'r':
        scratch_ += '\r';
        break;
      case 't':
        scratch_ += '\t';
        break;
      case 'u': {
        bool eof = false;
        std::uint32_t unit = read_hex4(eof);
        if (eof) fail(JsonFailureKind::end_of_input, std::string(eof_string), size_);
        // A low surrogate (DC00–DFFF) cannot come first; it fails as syntax at the end of its four
        // digits.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
          fail(JsonFailureKind::syntax, "lone leading surrogate in hex escape", pos_);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (pos_ >= size_) fail(JsonFailureKind::end_of_input, std::string(eof_string), size_);
          if (data_[pos_] != '\\')
            fail(JsonFailureKind::syntax, "unexpected end of hex escape", pos_ + 1);
          if (pos_ + 1 >= size_)
            fail(JsonFailureKind::end_of_input, std::string(eof_string), size_);
          if (data_[pos_ + 1] != 'u')
            fail(JsonFailureKind::syntax, "unexpected end of hex escape", pos_ + 2);
          pos_ += 2;
          std::uint32_t trail = read_hex4(eof);
          if (eof) fail(JsonFailureKind::end_of_input, std::string(eof_string), size_);
          if (trail < 0xDC00 || trail > 0xDFFF)
            fail(JsonFailureKind::syntax, "lone leading surrogate in hex escape", pos_);
          unit = 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
        }
        append_utf8(scratch_, unit);
        break;
      }
      default:
        fail(JsonFailureKind::syntax, "invalid escape", pos_);
    }
    p = data_ + pos_;
    segment = p;
  }
  if (utf8_ && (seen & 0x8080808080808080u) != 0 && !is_valid_utf8(text))
    fail(JsonFailureKind::syntax, "invalid unicode code point", pos_);
  return text;
}

// Checks the string's grammar as scan_string does but keeps nothing. It does not decode, pair
// surrogates or check UTF-8, so a skipped value passes with content that a read value would
// reject.
void JsonReader::skip_string() {
  const char* const end = data_ + size_;
  const char* p = data_ + pos_ + 1;
  std::uint64_t seen = 0;
  for (;;) {
    p = skip_plain_bytes(p, end, seen);
    if (p == end) fail(JsonFailureKind::end_of_input, std::string(eof_string), size_);
    if (*p == '"') {
      pos_ = static_cast<std::size_t>(p - data_) + 1;
      return;
    }
    // skip_plain_bytes stops only at a quote, a backslash or a byte below 0x20, so anything other
    // than a backslash here is a control byte.
    if (*p != '\\')
      fail(JsonFailureKind::syntax,
           "control character (\\u0000-\\u001F) found while parsing a string",
           static_cast<std::size_t>(p - data_) + 1);
    pos_ = static_cast<std::size_t>(p - data_) + 1;
    if (pos_ >= size_) fail(JsonFailureKind::end_of_input, std::string(eof_string), size_);
    char escape = data_[pos_++];
    switch (escape) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u': {
        bool eof = false;
        read_hex4(eof);
        if (eof) fail(JsonFailureKind::end_of_input, std::string(eof_string), size_);
        break;
      }
      default:
        fail(JsonFailureKind::syntax, "invalid escape", pos_);
    }
    p = data_ + pos_;
  }
}

// Moves pos_ past a number by the JSON grammar and reports whether it had a fraction or an
// exponent. `negative` tells read_number whether to skip the sign. Example: "-" at the end of the
// input is EOF when reading but "invalid number" when skipping.
bool JsonReader::scan_number(bool skipping, bool& negative) {
  // At the end of the input inside a number that is read the value is
  // incomplete ("EOF while parsing a value"); inside a skipped value it is a
  // broken number.
  auto need_digit = [&] {
    if (pos_ >= size_) {
      if (skipping) fail(JsonFailureKind::syntax, "invalid number", size_);
      fail(JsonFailureKind::end_of_input, std::string(eof_value), size_);
    }
    if (!is_digit(data_[pos_])) fail(JsonFailureKind::syntax, "invalid number", pos_ + 1);
  };
  negative = data_[pos_] == '-';
  if (negative) ++pos_;
  need_digit();
  // A leading zero must stand alone: "01" fails at the '1'.
  if (data_[pos_] == '0') {
    ++pos_;
    if (pos_ < size_ && is_digit(data_[pos_]))
      fail(JsonFailureKind::syntax, "invalid number", pos_ + 1);
  } else {
    while (pos_ < size_ && is_digit(data_[pos_])) ++pos_;
  }
  bool floating = false;
  if (pos_ < size_ && data_[pos_] == '.') {
    floating = true;
    ++pos_;
    need_digit();
    while (pos_ < size_ && is_digit(data_[pos_])) ++pos_;
  }
  if (pos_ < size_ && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
    floating = true;
    ++pos_;
    if (pos_ < size_ && (data_[pos_] == '+' || data_[pos_] == '-')) ++pos_;
    need_digit();
    while (pos_ < size_ && is_digit(data_[pos_])) ++pos_;
  }
  return floating;
}

// Gives u64 for non-negative integers and i64 for negative ones down to -2^63. Everything else
// (fractions, exponents, overflow and "-0") goes to double, so a caller can tell an integer from a
// float by its text.
JsonNumber JsonReader::read_number() {
  std::size_t start = pos_;
  bool negative = false;
  bool floating = scan_number(false, negative);
  JsonNumber number;
  if (!floating) {
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (std::size_t k = start + (negative ? 1 : 0); k < pos_; ++k) {
      auto digit = static_cast<std::uint64_t>(data_[k] - '0');
      // Overflow is checked before each multiply. Example: 18446744073709551616 overflows on its
      // last digit and is read as the double 1.8446744073709552e19.
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        overflow = true;
        break;
      }
      magnitude = magnitude * 10 + digit;
    }
    if (!overflow && !negative) {
      number.kind = JsonNumber::Kind::u64;
      number.u = magnitude;
      return number;
    }
    // The magnitude 2^63 is allowed and mapped to INT64_MIN directly, since negating it as an
    // int64 would overflow. Magnitude 0 ("-0") falls through to double so that -0.0 keeps its
    // sign.
    constexpr std::uint64_t min_magnitude = std::uint64_t{1} << 63;
    if (!overflow && negative && magnitude != 0 && magnitude <= min_magnitude) {
      number.kind = JsonNumber::Kind::i64;
      number.i = magnitude == min_magnitude ? std::numeric_limits<std::int64_t>::min()
                                            : -static_cast<std::int64_t>(magnitude);
      return number;
    }
  }
  number.kind = JsonNumber::Kind::floating;
  auto [end, ec] = std::from_chars(data_ + start, data_ + pos_, number.d);
  (void)end;
  // from_chars reports both overflow and underflow as out of range. Only the size of the value
  // decides which it was, and too large fails while too small becomes a signed zero.
  if (ec == std::errc::result_out_of_range) {
    // Too large fails; too small becomes zero. Tell them apart by the
    // decimal exponent of the first significant digit.
    std::string_view text(data_ + start + (negative ? 1 : 0), pos_ - start - (negative ? 1 : 0));
    std::size_t exp_at = text.find_first_of("eE");
    std::string_view mantissa = text.substr(0, exp_at);
    long long exponent = 0;
    if (exp_at != std::string_view::npos) {
      std::string_view e = text.substr(exp_at + 1);
      bool e_negative = !e.empty() && e.front() == '-';
      if (!e.empty() && (e.front() == '-' || e.front() == '+')) e.remove_prefix(1);
      // Exponent digits are clamped at 1e9, so an absurdly long exponent cannot overflow the sum
      // below.
      for (char c : e) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
      if (e_negative) exponent = -exponent;
    }
    std::size_t point = mantissa.find('.');
    long long integer_digits =
        static_cast<long long>(point == std::string_view::npos ? mantissa.size() : point);
    // Counts the zeros before the first significant digit, including the one before the point.
    long long first = 0;
    for (char c : mantissa) {
      if (c == '.') continue;
      if (c != '0') break;
      ++first;
    }
    // The first significant digit sits at 10^(integer_digits - 1 - first + exponent). Example:
    // "1e400" gives 400 > 0, so it fails. "0.001e-400" gives 1 - 1 - 3 - 400 < 0, so it becomes
    // 0.0.
    if (integer_digits - 1 - first + exponent > 0)
      fail(JsonFailureKind::syntax, "number out of range", pos_);
    number.d = negative ? -0.0 : 0.0;
  }
  return number;
}

// --- values by kind ------------------------------------------------------------

std::string JsonReader::describe_value_here() {
  // Reads a scalar completely before describing it, so a malformed scalar fails as syntax or EOF
  // before any type error. Arrays and objects are named but not consumed.
  int c = peek();
  switch (c) {
    case -1:
      fail(JsonFailureKind::end_of_input, std::string(eof_value), size_);
    case 'n':
      read_literal("null");
      return "null";
    case 't':
      read_literal("true");
      return "boolean `true`";
    case 'f':
      read_literal("false");
      return "boolean `false`";
    case '"':
      return describe_string(scan_string());
    case '[':
      return "sequence";
    case '{':
      return "map";
    default:
      if (c == '-' || is_digit(c)) return describe_number(read_number());
      fail(JsonFailureKind::syntax, "expected value", pos_ + 1);
  }
}

// Example: reading a boolean where "1" stands gives "invalid type: integer `1`, expected a
// boolean".
void JsonReader::fail_invalid_type(std::string_view expected) {
  std::string found = describe_value_here();
  fail_data("invalid type: " + found + ", expected " + std::string(expected));
}

void JsonReader::read_string(std::string& out, std::string_view expected) {
  if (peek() != '"') fail_invalid_type(expected);
  // Copies the string into `out`, so the result survives scratch_ being reused by the next decoded
  // string.
  out.assign(scan_string());
}

bool JsonReader::read_bool() {
  int c = peek();
  if (c == 't') {
    read_literal("true");
    return true;
  }
  if (c == 'f') {
    read_literal("false");
    return false;
  }
  fail_invalid_type("a boolean");
}

// Consumes nothing unless the value is null, so the caller can go on and read a real value at the
// same place.
bool JsonReader::read_null() {
  if (peek() != 'n') return false;
  read_literal("null");
  return true;
}

namespace {

// Reads an integer of a kind whose range is [min, max]; `expected` names it.
template <class Int>
Int read_integer(JsonReader& reader, std::string_view expected) {
  // Checks the first byte before reading, so a non-number is described as its own type. An integer
  // out of range is "invalid value" and a float is "invalid type". Example: 5000000000 read as u32
  // gives "invalid value: integer `5000000000`, expected u32".
  int c = reader.peek();
  if (c != '-' && !is_digit(c)) reader.fail_invalid_type(expected);
  JsonNumber n = reader.read_number();
  auto invalid_value = [&] {
    reader.fail_data("invalid value: " + describe_number(n) + ", expected " +
                     std::string(expected));
  };
  switch (n.kind) {
    case JsonNumber::Kind::u64:
      if (n.u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) invalid_value();
      return static_cast<Int>(n.u);
    case JsonNumber::Kind::i64:
      // A negative number read as an unsigned kind fails here because its min is 0. Example: -1 as
      // u64 is "invalid value: integer `-1`, expected u64".
      if (n.i < static_cast<std::int64_t>(std::numeric_limits<Int>::min())) invalid_value();
      return static_cast<Int>(n.i);
    case JsonNumber::Kind::floating:
      break;
  }
  // Fractions, exponents and "-0" are floating, so they are rejected as the wrong type, not the
  // wrong value. Example: 1.5 as i32 gives "invalid type: floating point `1.5`, expected i32".
  reader.fail_data("invalid type: " + describe_number(n) + ", expected " + std::string(expected));
}

}  // namespace

std::uint64_t JsonReader::read_u64() {
  return read_integer<std::uint64_t>(*this, "u64");
}
std::uint32_t JsonReader::read_u32() {
  return read_integer<std::uint32_t>(*this, "u32");
}
std::int32_t JsonReader::read_i32() {
  return read_integer<std::int32_t>(*this, "i32");
}

// --- structure ------------------------------------------------------------------

bool JsonReader::next_member(bool first) {
  // Call with first=true after '{'. It gives false after consuming '}'. Otherwise it gives true
  // with pos_ at the key's opening quote, ready for read_key. Example: "{\"a\":1,}" fails with
  // "trailing comma" at the brace.
  int c = peek();
  if (c == -1) fail(JsonFailureKind::end_of_input, std::string(eof_object), size_);
  if (c == '}') {
    ++pos_;
    return false;
  }
  if (!first) {
    if (c != ',') fail(JsonFailureKind::syntax, "expected `,` or `}`", pos_ + 1);
    ++pos_;
    c = peek();
    if (c == -1) fail(JsonFailureKind::end_of_input, std::string(eof_value), size_);
    if (c == '}') fail(JsonFailureKind::syntax, "trailing comma", pos_ + 1);
  }
  if (c != '"') fail(JsonFailureKind::syntax, "key must be a string", pos_ + 1);
  return true;
}

std::string_view JsonReader::read_key() {
  // The key may view scratch_, so it is valid only until the next decoded string. Compare or copy
  // it before reading the value.
  std::string_view key = scan_string();
  peek();
  return key;
}

void JsonReader::read_colon() {
  int c = peek();
  if (c == -1) fail(JsonFailureKind::end_of_input, std::string(eof_object), size_);
  if (c != ':') fail(JsonFailureKind::syntax, "expected `:`", pos_ + 1);
  ++pos_;
}

bool JsonReader::next_element(bool first) {
  // Unlike next_member, this does not check the element's first byte; the value reader that comes
  // next does that.
  int c = peek();
  if (c == -1) fail(JsonFailureKind::end_of_input, std::string(eof_list), size_);
  if (c == ']') {
    ++pos_;
    return false;
  }
  if (!first) {
    if (c != ',') fail(JsonFailureKind::syntax, "expected `,` or `]`", pos_ + 1);
    ++pos_;
    c = peek();
    if (c == -1) fail(JsonFailureKind::end_of_input, std::string(eof_value), size_);
    if (c == ']') fail(JsonFailureKind::syntax, "trailing comma", pos_ + 1);
  }
  return true;
}

void JsonReader::finish_record_array() {
  // Closes a record read in array form after its last field. Anything else fails: a comma with ']'
  // after it is a trailing comma, and a further element is "trailing characters" at its first
  // byte, or at size_ if the input ends there.
  int c = peek();
  if (c == ']') {
    ++pos_;
    return;
  }
  if (c == -1) fail(JsonFailureKind::end_of_input, std::string(eof_list), size_);
  if (c == ',') {
    ++pos_;
    c = peek();
    if (c == ']') fail(JsonFailureKind::syntax, "trailing comma", pos_ + 1);
  }
  fail(JsonFailureKind::syntax, "trailing characters", c == -1 ? size_ : pos_ + 1);
}

void JsonReader::finish_document() {
  // One document holds one value; any byte after it fails.
  if (peek() != -1) fail(JsonFailureKind::syntax, "trailing characters", pos_ + 1);
}

void JsonReader::skip_value() {
  // Nesting is tracked in a string used as a stack rather than by recursion, so deeply nested
  // unknown values do not grow the call stack.
  std::string open;  // the brackets and braces of the skipped value still open
  for (;;) {
    // A value must start here.
    int c = peek();
    switch (c) {
      case -1:
        fail(JsonFailureKind::end_of_input, std::string(eof_value), size_);
      case '"':
        skip_string();
        break;
      case 'n':
        read_literal("null");
        break;
      case 't':
        read_literal("true");
        break;
      case 'f':
        read_literal("false");
        break;
      // An empty array closes at once. Otherwise the open bracket is recorded and the loop reads
      // the first element.
      case '[':
        ++pos_;
        c = peek();
        if (c == -1) fail(JsonFailureKind::end_of_input, std::string(eof_list), size_);
        if (c != ']') {
          open += '[';
          continue;
        }
        ++pos_;
        break;
      case '{':
        ++pos_;
        c = peek();
        if (c == -1) fail(JsonFailureKind::end_of_input, std::string(eof_object), size_);
        // For a non-empty object, the first key and colon are consumed here, so the outer loop
        // always resumes at the start of a value.
        if (c != '}') {
          if (c != '"') fail(JsonFailureKind::syntax, "key must be a string", pos_ + 1);
          skip_string();
          read_colon();
          open += '{';
          continue;
        }
        ++pos_;
        break;
      default: {
        if (c != '-' && !is_digit(c)) fail(JsonFailureKind::syntax, "expected value", pos_ + 1);
        bool negative = false;
        // The result is ignored; with skipping=true an unfinished number fails as "invalid number"
        // rather than EOF.
        scan_number(true, negative);
      }
    }
    // After a value: close what is complete, or move on to the next value.
    for (;;) {
      // Runs after every complete value. It closes as many containers as end here, then stops at a
      // comma before the next value.
      if (open.empty()) return;
      c = peek();
      bool in_array = open.back() == '[';
      if (c == -1)
        fail(JsonFailureKind::end_of_input, std::string(in_array ? eof_list : eof_object), size_);
      if (c == (in_array ? ']' : '}')) {
        ++pos_;
        open.pop_back();
        continue;
      }
      if (c != ',')
        fail(JsonFailureKind::syntax, in_array ? "expected `,` or `]`" : "expected `,` or `}`",
             pos_ + 1);
      ++pos_;
      // Inside an object the next key and colon are consumed too, so the outer loop again starts
      // at a value.
      if (!in_array) {
        c = peek();
        if (c == -1) fail(JsonFailureKind::end_of_input, std::string(eof_value), size_);
        if (c != '"') fail(JsonFailureKind::syntax, "key must be a string", pos_ + 1);
        skip_string();
        read_colon();
      }
      // Back to read a value. In an array, "[1,]" therefore fails as "expected value" at the ']',
      // not as a trailing comma.
      break;
    }
  }
}

}  // namespace vesko::formats
