/*
 * Builds, reads and writes untyped JSON values. read_value looks at the first non-blank byte and
 * recurses into containers, with nesting bounded by the reader's depth budget through enter and
 * leave. write_value does the reverse by switching on the variant's kind and feeding a JsonWriter.
 */
#include "formats/json_value.hpp"

namespace vesko::formats {

const Value* Value::find(std::string_view key) const {
  const Object* members = get_if<Object>();
  if (members == nullptr) return nullptr;
  // The lookup uses std::less<>, so it compares directly against the string_view without building
  // a std::string.
  auto it = members->find(key);
  return it == members->end() ? nullptr : &it->second;
}

const std::string* Value::find_string(std::string_view key) const {
  const Value* member = find(key);
  return member == nullptr ? nullptr : member->get_if<std::string>();
}

Value& Value::set(std::string key, Value value) {
  if (is_null()) data_ = Object{};
  // The value must be null or an object; for any other kind std::get throws
  // std::bad_variant_access. The returned reference stays valid while the member is kept, because
  // map nodes do not move.
  Object& members = std::get<Object>(data_);
  return members.insert_or_assign(std::move(key), std::move(value)).first->second;
}

Value& Value::push_back(Value value) {
  if (is_null()) data_ = Array{};
  Array& elements = std::get<Array>(data_);
  elements.push_back(std::move(value));
  // The reference is invalidated by the next push_back that makes the vector grow.
  return elements.back();
}

Value read_value(JsonReader& reader) {
  int c = reader.peek();
  switch (c) {
    case '"': {
      std::string text;
      reader.read_string(text);
      return Value(std::move(text));
    }
    case 'n':
      reader.read_null();
      return Value();
    case 't':
    case 'f':
      return Value(reader.read_bool());
    case '[': {
      // enter consumes the bracket and spends one unit of depth, so input nested too deeply fails
      // before the recursion gets deep; leave gives the unit back.
      reader.enter();
      Value::Array elements;
      for (bool first = true; reader.next_element(first); first = false)
        elements.push_back(read_value(reader));
      reader.leave();
      return Value(std::move(elements));
    }
    case '{': {
      reader.enter();
      Value::Object members;
      for (bool first = true; reader.next_member(first); first = false) {
        // The key is copied because read_key's view lasts only until the next key is read, and the
        // nested read_value below may read keys of its own.
        std::string key(reader.read_key());
        reader.read_colon();
        // A repeated key keeps its last value: {"a":1,"a":2} reads as a = 2.
        members.insert_or_assign(std::move(key), read_value(reader));
      }
      reader.leave();
      return Value(std::move(members));
    }
    default:
      break;
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    JsonNumber n = reader.read_number();
    switch (n.kind) {
      case JsonNumber::Kind::u64:
        return Value(n.u);
      case JsonNumber::Kind::i64:
        return Value(n.i);
      case JsonNumber::Kind::floating:
        return Value(n.d);
    }
  }
  reader.fail_invalid_type("any valid JSON value");  // only EOF or "expected value" reach here
}

Result<Value> parse_value(std::string_view input, InputMode mode) {
  return read_document<Value>(input, mode, [](JsonReader& reader) { return read_value(reader); });
}

void write_value(JsonWriter& writer, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::null:
      writer.null();
      return;
    case Value::Kind::boolean:
      // Each dereference is non-null because kind() is the variant's index, so each case names the
      // type that is held.
      writer.boolean(*value.get_if<bool>());
      return;
    case Value::Kind::u64:
      writer.u64(*value.get_if<std::uint64_t>());
      return;
    case Value::Kind::i64:
      writer.i64(*value.get_if<std::int64_t>());
      return;
    case Value::Kind::floating:
      writer.floating(*value.get_if<double>());
      return;
    case Value::Kind::string:
      writer.string(*value.get_if<std::string>());
      return;
    case Value::Kind::array:
      writer.begin_array();
      for (const Value& element : *value.get_if<Value::Array>()) write_value(writer, element);
      writer.end_array();
      return;
    case Value::Kind::object:
      writer.begin_object();
      for (const auto& [key, member] : *value.get_if<Value::Object>()) {
        writer.key(key);
        write_value(writer, member);
      }
      writer.end_object();
      return;
  }
}

std::string write_compact(const Value& value) {
  std::string out;
  JsonWriter writer(out);
  write_value(writer, value);
  return out;
}

std::string write_pretty(const Value& value) {
  std::string out;
  JsonWriter writer(out, JsonWriter::Style::pretty);
  write_value(writer, value);
  return out;
}

}  // namespace vesko::formats
