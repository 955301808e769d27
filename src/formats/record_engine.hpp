// The record engine: a record is declared once, as its name and a table of
// fields (key, member, presence, default), and that table drives the one
// reader of both forms (object with keys in any order, or positional array),
// the compact and pretty writers and the expectation texts.
//
//   template <> struct RecordDecl<JoinTokenResponse> {
//     static constexpr std::string_view name = "JoinTokenResponse";
//     static constexpr auto fields = std::make_tuple(
//         required_field("token", &JoinTokenResponse::token),
//         required_field("expiresAt", &JoinTokenResponse::expires_at));
//   };
//
// Field kinds are C++ types: std::string, bool, std::uint32_t, std::int32_t,
// std::uint64_t, std::vector<K>, std::unordered_map<std::string, K>,
// std::optional<K> (optional fields) and declared records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "formats/json_reader.hpp"
#include "formats/json_writer.hpp"

namespace vesko::formats {

enum class Presence {
  required,   // must be present and of its kind
  optional,   // missing or null: absent
  defaulted,  // missing: the default; present (null included): of its kind
};

template <class R, class T>
struct Field {
  std::string_view key;
  T R::*member;
  Presence presence;
  T (*make_default)();
};

template <class R, class T>
constexpr Field<R, T> required_field(std::string_view key, T R::*member) {
  return {key, member, Presence::required, nullptr};
}
template <class R, class T>
constexpr Field<R, std::optional<T>> optional_field(std::string_view key,
                                                    std::optional<T> R::*member) {
  return {key, member, Presence::optional, nullptr};
}
template <class R, class T>
constexpr Field<R, T> defaulted_field(std::string_view key, T R::*member, T (*make_default)()) {
  return {key, member, Presence::defaulted, make_default};
}

// Specialised once per record, beside the record's type.
template <class R>
struct RecordDecl;

template <class R>
concept DeclaredRecord = requires {
  RecordDecl<R>::name;
  RecordDecl<R>::fields;
};

// "struct R"
template <DeclaredRecord R>
std::string record_expectation() {
  return "struct " + std::string(RecordDecl<R>::name);
}

// "struct R with M elements" ("with 1 element" for one field).
template <DeclaredRecord R>
std::string record_array_expectation() {
  constexpr std::size_t count =
      std::tuple_size_v<std::remove_cvref_t<decltype(RecordDecl<R>::fields)>>;
  return record_expectation<R>() + " with " + std::to_string(count) +
         (count == 1 ? " element" : " elements");
}

// --- value kinds ---------------------------------------------------------------

template <class T>
struct JsonKind;

template <>
struct JsonKind<std::string> {
  static void read(JsonReader& in, std::string& value) { in.read_string(value); }
  static void write(JsonWriter& out, const std::string& value) { out.string(value); }
};
template <>
struct JsonKind<bool> {
  static void read(JsonReader& in, bool& value) { value = in.read_bool(); }
  static void write(JsonWriter& out, bool value) { out.boolean(value); }
};
template <>
struct JsonKind<std::uint32_t> {
  static void read(JsonReader& in, std::uint32_t& value) { value = in.read_u32(); }
  static void write(JsonWriter& out, std::uint32_t value) { out.u64(value); }
};
template <>
struct JsonKind<std::int32_t> {
  static void read(JsonReader& in, std::int32_t& value) { value = in.read_i32(); }
  static void write(JsonWriter& out, std::int32_t value) { out.i64(value); }
};
template <>
struct JsonKind<std::uint64_t> {
  static void read(JsonReader& in, std::uint64_t& value) { value = in.read_u64(); }
  static void write(JsonWriter& out, std::uint64_t value) { out.u64(value); }
};

template <class T>
struct JsonKind<std::optional<T>> {
  static void read(JsonReader& in, std::optional<T>& value) {
    if (in.read_null()) {
      value.reset();
      return;
    }
    JsonKind<T>::read(in, value.emplace());
  }
  static void write(JsonWriter& out, const std::optional<T>& value) {
    if (value) {
      JsonKind<T>::write(out, *value);
    } else {
      out.null();
    }
  }
};

template <class T>
struct JsonKind<std::vector<T>> {
  static void read(JsonReader& in, std::vector<T>& value) {
    if (in.peek() != '[') in.fail_invalid_type("a sequence");
    in.enter();
    for (bool first = true; in.next_element(first); first = false) {
      in.push_index(value.size());
      JsonKind<T>::read(in, value.emplace_back());
      in.pop_path();
    }
    in.leave();
  }
  static void write(JsonWriter& out, const std::vector<T>& value) {
    out.begin_array();
    for (const T& element : value) JsonKind<T>::write(out, element);
    out.end_array();
  }
};

// The members of a JSON object at the reader's position, in document order:
// `on_member(key)` reads each value; `key` is decoded into a buffer the loop
// reuses (take it with std::move to keep it).
template <class OnMember>
void read_members(JsonReader& in, std::string& key, OnMember&& on_member) {
  if (in.peek() != '{') in.fail_invalid_type("a map");
  in.enter();
  for (bool first = true; in.next_member(first); first = false) {
    key.assign(in.read_key());
    in.read_colon();
    in.push_key(key);
    on_member(key);
    in.pop_path();
  }
  in.leave();
}

// A map: keys as decoded, a repeated key replaces the earlier value.
template <class T>
struct JsonKind<std::unordered_map<std::string, T>> {
  static void read(JsonReader& in, std::unordered_map<std::string, T>& value) {
    std::string key;
    read_members(in, key, [&](std::string& name) {
      T element{};
      JsonKind<T>::read(in, element);
      value.insert_or_assign(std::move(name), std::move(element));
    });
  }
  static void write(JsonWriter& out, const std::unordered_map<std::string, T>& value) {
    out.begin_object();
    for (const auto& [key, element] : value) {
      out.key(key);
      JsonKind<T>::write(out, element);
    }
    out.end_object();
  }
};

// --- records ---------------------------------------------------------------------

namespace detail {

template <class R>
constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(RecordDecl<R>::fields)>>;

template <class R, class Visit>
constexpr void for_each_field(Visit&& visit) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (visit(std::integral_constant<std::size_t, I>{}, std::get<I>(RecordDecl<R>::fields)), ...);
  }
  (std::make_index_sequence<field_count<R>>{});
}

template <class R>
constexpr std::array<std::string_view, field_count<R>> field_keys() {
  std::array<std::string_view, field_count<R>> keys{};
  for_each_field<R>([&](auto index, const auto& field) { keys[index] = field.key; });
  return keys;
}

// The declared field of `key` (compared byte for byte), or the field count.
template <class R>
std::size_t match_field(std::string_view key) {
  static constexpr auto keys = field_keys<R>();
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (keys[k] == key) return k;
  return keys.size();
}

template <class R>
void read_field(JsonReader& in, R& record, std::size_t index) {
  for_each_field<R>([&](auto i, const auto& field) {
    if (i == index) {
      using T = std::remove_cvref_t<decltype(record.*field.member)>;
      JsonKind<T>::read(in, record.*field.member);
    }
  });
}

template <class R>
void read_object_form(JsonReader& in, R& record) {
  constexpr std::size_t count = field_count<R>;
  std::array<bool, count> seen{};
  in.enter();
  for (bool first = true; in.next_member(first); first = false) {
    std::string_view key = in.read_key();
    std::size_t index = match_field<R>(key);
    if (index < count) {
      if (seen[index]) in.fail_data("duplicate field `" + std::string(key) + "`");
      seen[index] = true;
    }
    in.read_colon();
    in.push_key(key);
    if (index < count) {
      read_field(in, record, index);
    } else {
      in.skip_value();
    }
    in.pop_path();
  }
  in.leave();
  for_each_field<R>([&](auto i, const auto& field) {
    if (seen[i]) return;
    if (field.presence == Presence::required)
      in.fail_data("missing field `" + std::string(field.key) + "`");
    if (field.presence == Presence::defaulted) record.*field.member = field.make_default();
  });
}

template <class R>
void read_array_form(JsonReader& in, R& record) {
  in.enter();
  bool ended = false;
  for_each_field<R>([&](auto i, const auto& field) {
    if (!ended && !in.next_element(i == 0)) ended = true;
    if (ended) {
      if (field.presence != Presence::defaulted)
        in.fail_data("invalid length " + std::to_string(i) + ", expected " +
                     record_array_expectation<R>());
      record.*field.member = field.make_default();
      return;
    }
    using T = std::remove_cvref_t<decltype(record.*field.member)>;
    in.push_index(i);
    JsonKind<T>::read(in, record.*field.member);
    in.pop_path();
  });
  if (!ended) in.finish_record_array();
  in.leave();
}

}  // namespace detail

// Reads one record at the reader's position (element reader of any record).
template <DeclaredRecord R>
void read_record(JsonReader& in, R& record) {
  int c = in.peek();
  if (c == '{') {
    detail::read_object_form(in, record);
  } else if (c == '[') {
    detail::read_array_form(in, record);
  } else {
    in.fail_invalid_type(record_expectation<R>());
  }
}

template <DeclaredRecord R>
void write_record(JsonWriter& out, const R& record) {
  out.begin_object();
  detail::for_each_field<R>([&](auto, const auto& field) {
    using T = std::remove_cvref_t<decltype(record.*field.member)>;
    out.key(field.key);
    JsonKind<T>::write(out, record.*field.member);
  });
  out.end_object();
}

template <DeclaredRecord R>
struct JsonKind<R> {
  static void read(JsonReader& in, R& value) { read_record(in, value); }
  static void write(JsonWriter& out, const R& value) { write_record(out, value); }
};

// Reads one value of kind T at the reader's position (element reader).
template <class T>
T read_element(JsonReader& in) {
  T value{};
  JsonKind<T>::read(in, value);
  return value;
}

// Reads one whole document holding a value of kind T (a record, a list of
// records, ...); only blanks may follow it.
template <class T>
Result<T> read_json(std::string_view input, InputMode mode, JsonReadFailure* failure = nullptr) {
  return read_document<T>(input, mode, &read_element<T>, failure);
}

// Writes a value of kind T as one document.
template <class T>
std::string write_json(const T& value, JsonWriter::Style style = JsonWriter::Style::compact) {
  std::string out;
  JsonWriter writer(out, style);
  JsonKind<T>::write(writer, value);
  return out;
}

// Appends a value of kind T to `out`, compact.
template <class T>
void append_json(std::string& out, const T& value) {
  JsonWriter writer(out);
  JsonKind<T>::write(writer, value);
}

}  // namespace vesko::formats
