// The store plugin's data: named stores, each one JSON object kept in a file
// of the shell application-data folder. A store is read from its file when
// first used (empty when the file does not exist) and written back only on
// save, atomically, as a 0600 file in the 0700 folder. A store name must be
// one plain file name. Thread-safe. No GTK here.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "formats/json_value.hpp"

namespace vesko::shell {

// Fails unless `name` is one plain file name (no folder part, not "." or "..").
Status check_store_name(std::string_view name);

class StoreFiles {
 public:
  using Object = formats::Value::Object;

  explicit StoreFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Opens the store: read from its file the first time (an absent file
  // gives an empty store); later loads keep what is in memory, so a load
  // between another flow's set and save loses nothing.
  Status load(std::string_view name);
  // Reads the store from its file again, dropping unsaved changes.
  Status reload(std::string_view name);
  Result<std::optional<formats::Value>> get(std::string_view name, std::string_view key);
  Status set(std::string_view name, std::string key, formats::Value value);
  // Whether the key was there.
  Result<bool> remove(std::string_view name, std::string_view key);
  // Removes every key (in memory; save writes it).
  Status clear(std::string_view name);
  // A copy of every entry.
  Result<Object> entries(std::string_view name);
  // Writes the store to its file.
  Status save(std::string_view name);

  std::filesystem::path path_of(std::string_view name) const { return folder_ / std::string(name); }

 private:
  // The store, read from its file on first use. Caller holds mutex_.
  Result<Object*> open(std::string_view name);
  Result<Object> read(std::string_view name) const;

  std::filesystem::path folder_;
  std::mutex mutex_;
  std::map<std::string, Object, std::less<>> stores_;
};

}  // namespace vesko::shell
