// Untyped JSON values: for replies whose shape is open, for objects
// assembled key by key (request bodies, configuration files) and for the
// page's messages. Read by the same text rules as the records; objects keep
// each key once, in byte order of the keys, which is also the order in which
// they are written.
//
//   Value body = Value::object();
//   body.set("nickname", nickname);   // setting a key again replaces it
//   body.set("durationSeconds", 5);
//   std::string text = write_compact(body);  // {"durationSeconds":5,"nickname":"..."}
//
//   Result<Value> parsed = parse_value(bytes);
//   if (const Value* v = parsed->find("version")) if (auto* s = v->get_if<std::string>()) ...
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "formats/json_reader.hpp"
#include "formats/json_writer.hpp"

namespace vesko::formats {

class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::map<std::string, Value, std::less<>>;  // byte order of keys
  enum class Kind { null, boolean, u64, i64, floating, string, array, object };

  Value() = default;
  Value(std::nullptr_t) {}             // NOLINT: implicit by design
  Value(bool value) : data_(value) {}  // NOLINT
  template <class Int>
  requires(std::is_integral_v<Int> && !std::is_same_v<Int, bool> && !std::is_same_v<Int, char>)
      Value(Int value) {  // NOLINT
    if constexpr (std::is_signed_v<Int>) {
      if (value < 0) {
        data_ = static_cast<std::int64_t>(value);
        return;
      }
    }
    data_ = static_cast<std::uint64_t>(value);
  }
  Value(double value) : data_(value) {}                         // NOLINT
  Value(std::string value) : data_(std::move(value)) {}         // NOLINT
  Value(std::string_view value) : data_(std::string(value)) {}  // NOLINT
  Value(const char* value) : data_(std::string(value)) {}       // NOLINT
  Value(Array value) : data_(std::move(value)) {}               // NOLINT
  Value(Object value) : data_(std::move(value)) {}              // NOLINT

  static Value object() { return Value(Object{}); }
  static Value array() { return Value(Array{}); }

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::null; }

  // The held value when it is of type T (bool, std::uint64_t, std::int64_t,
  // double, std::string, Array, Object), else nullptr.
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&data_);
  }
  template <class T>
  T* get_if() {
    return std::get_if<T>(&data_);
  }

  // The member `key` of an object; nullptr when absent or not an object.
  const Value* find(std::string_view key) const;
  // The text of the member `key` when it is a string; else nullptr.
  const std::string* find_string(std::string_view key) const;
  // Sets `key` of an object (a null value becomes an empty object first);
  // setting a key again replaces its value. Gives the stored value.
  Value& set(std::string key, Value value);
  // Appends to an array (a null value becomes an empty array first).
  Value& push_back(Value value);

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array,
               Object>
      data_;
};

// Whether `value` is there and is an object: what a reader checks before it
// looks for members.
inline bool is_object(const Value* value) {
  return value != nullptr && value->get_if<Value::Object>() != nullptr;
}

// Reads one whole document as an untyped value (bytes mode checks that every
// string read is UTF-8; text mode takes the input as valid UTF-8 already).
Result<Value> parse_value(std::string_view input, InputMode mode = InputMode::bytes);

// Reads one untyped value at the reader's position (element reader).
Value read_value(JsonReader& reader);

std::string write_compact(const Value& value);
std::string write_pretty(const Value& value);  // two-space indentation, no final line feed
void write_value(JsonWriter& writer, const Value& value);

}  // namespace vesko::formats
