/*
 * Registers the store plugin's commands in a plugin table. Each command is a handler that reads
 * its arguments, calls the shared StoreFiles and turns the Status or Result it gets back into a
 * reply Value. The with_path and with_path_and_key wrappers read the required "path" (and "key")
 * strings and return the ArgReader error before the command's own code runs, so the inner lambdas
 * only ever see strings that were supplied. The "path" argument is used as the store name
 * throughout.
 */
#include "shell/command_args.hpp"
#include "shell/plugin_table.hpp"

namespace vesko::shell {

using formats::Value;

namespace {

template <class Fn>
PluginHandler with_path(const char* command, Fn fn) {
  return [command, fn](const Value& args) -> Result<Value> {
    ArgReader a(args, command);
    std::string path = a.required_string("path");
    if (a.failed()) return a.error();
    return fn(path, args);
  };
}

template <class Fn>
PluginHandler with_path_and_key(const char* command, Fn fn) {
  return [command, fn](const Value& args) -> Result<Value> {
    ArgReader a(args, command);
    std::string path = a.required_string("path");
    std::string key = a.required_string("key");
    // One failed() check covers both strings, so a missing path or key is reported before fn runs.
    if (a.failed()) return a.error();
    return fn(path, key, args);
  };
}

// {"exists": bool, "value": any}.
Result<Value> get_reply(std::optional<Value> value) {
  Value::Object reply;
  reply.emplace("exists", Value(value.has_value()));
  // A missing key replies with exists false and a default Value. A stored value equal to that
  // default can only be told apart by "exists".
  reply.emplace("value", value ? std::move(*value) : Value());
  return Value(std::move(reply));
}

// A failed Status becomes the reply's error; success replies with a default Value.
Result<Value> done(Status s) {
  if (!s) return std::move(s).take_error();
  return Value();
}

}  // namespace

void add_store_plugin(PluginTable& t, StoreFiles& stores) {
  // Every handler keeps this raw pointer, so `stores` must outlive the table.
  StoreFiles* s = &stores;
  t["plugin:store|load"] =
      with_path("load", [s](const std::string& p, const Value&) { return done(s->load(p)); });
  t["plugin:store|reload"] =
      with_path("reload", [s](const std::string& p, const Value&) { return done(s->reload(p)); });
  t["plugin:store|get_store"] =
      with_path("get_store", [s](const std::string& p, const Value&) -> Result<Value> {
        // Opens the store (read from its file on first use); the path is its handle.
        auto opened = s->entries(p);
        if (!opened) return std::move(opened).take_error();
        // entries is called only so the store gets opened; its copy is dropped and the reply is
        // the path itself, used as the store's handle.
        return Value(p);
      });
  t["plugin:store|save"] =
      with_path("save", [s](const std::string& p, const Value&) { return done(s->save(p)); });
  t["plugin:store|clear"] =
      with_path("clear", [s](const std::string& p, const Value&) { return done(s->clear(p)); });
  // reset shares clear's handler, so it also removes every key in memory only; the file changes on
  // the next save.
  t["plugin:store|reset"] = t["plugin:store|clear"];
  t["plugin:store|get"] = with_path_and_key(
      "get", [s](const std::string& p, const std::string& k, const Value&) -> Result<Value> {
        auto v = s->get(p, k);
        if (!v) return std::move(v).take_error();
        return get_reply(std::move(*v));
      });
  t["plugin:store|has"] = with_path_and_key(
      "has", [s](const std::string& p, const std::string& k, const Value&) -> Result<Value> {
        auto v = s->get(p, k);
        if (!v) return std::move(v).take_error();
        return Value(v->has_value());
      });
  t["plugin:store|set"] = with_path_and_key(
      "set", [s](const std::string& p, const std::string& k, const Value& args) -> Result<Value> {
        const Value* value = args.find("value");
        // An absent "value" argument stores a default Value rather than failing.
        return done(s->set(p, k, value != nullptr ? *value : Value()));
      });
  t["plugin:store|delete"] = with_path_and_key(
      "delete", [s](const std::string& p, const std::string& k, const Value&) -> Result<Value> {
        auto removed = s->remove(p, k);
        if (!removed) return std::move(removed).take_error();
        return Value(*removed);
      });
  // Builds a command that copies every entry and maps each key/value pair through `pick` into an
  // array, in the Object's iteration order.
  auto listing = [s](const char* command, Value (*pick)(const std::string&, const Value&)) {
    return with_path(command, [s, pick](const std::string& p, const Value&) -> Result<Value> {
      auto all = s->entries(p);
      if (!all) return std::move(all).take_error();
      Value::Array out;
      for (const auto& [key, value] : *all) out.push_back(pick(key, value));
      return Value(std::move(out));
    });
  };
  t["plugin:store|keys"] =
      listing("keys", [](const std::string& k, const Value&) { return Value(k); });
  t["plugin:store|values"] =
      listing("values", [](const std::string&, const Value& v) { return v; });
  // Each entry becomes a two-element array [key, value].
  t["plugin:store|entries"] = listing("entries", [](const std::string& k, const Value& v) {
    return Value(Value::Array{Value(k), v});
  });
  t["plugin:store|length"] =
      with_path("length", [s](const std::string& p, const Value&) -> Result<Value> {
        auto all = s->entries(p);
        if (!all) return std::move(all).take_error();
        // The count comes from a full copy of the entries.
        return Value(static_cast<uint64_t>(all->size()));
      });
}

}  // namespace vesko::shell
