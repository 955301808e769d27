/*
 * Keeps named stores, each a JSON object, in stores_, with mutex_ guarding that map. open, which
 * its callers use with the lock held, loads a store from disk the first time it is named. get,
 * set, remove and clear work only on the copy in memory, and nothing reaches disk until save
 * writes the whole object as pretty JSON through write_private_file. reload and clear replace the
 * copy in memory, so changes that were not saved are lost.
 */
#include "shell/store_files.hpp"

#include "shell/private_files.hpp"

namespace vesko::shell {

// "settings.json" passes, while "", ".", "..", "a/b" and "a\b" fail. The explicit length 3 puts
// the NUL into the set of rejected characters.
Status check_store_name(std::string_view name) {
  const bool plain = !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
                     name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
  if (!plain) {
    return fail("Invalid store path \"" + std::string(name) +
                "\": a store is named by one plain file name");
  }
  return {};
}

// A missing file reads as an empty object. The method reads the disk only and touches no cached
// store.
Result<StoreFiles::Object> StoreFiles::read(std::string_view name) const {
  auto bytes = read_file_if_exists(path_of(name));
  if (!bytes) return fail("Could not read store " + std::string(name) + ": " + bytes.error());
  if (!*bytes) return Object{};
  auto value = formats::parse_value(**bytes);
  if (!value) return fail("Could not read store " + std::string(name) + ": " + value.error());
  auto* object = value->get_if<Object>();
  if (object == nullptr) {
    return fail("Could not read store " + std::string(name) + ": the file does not hold an object");
  }
  return std::move(*object);
}

// Callers must hold mutex_. The returned pointer stays valid while the entry exists, because
// std::map nodes do not move.
Result<StoreFiles::Object*> StoreFiles::open(std::string_view name) {
  if (Status s = check_store_name(name); !s) return std::move(s).take_error();
  auto it = stores_.find(name);
  if (it == stores_.end()) {
    auto object = read(name);
    if (!object) return std::move(object).take_error();
    it = stores_.emplace(std::string(name), std::move(*object)).first;
  }
  return &it->second;
}

Status StoreFiles::load(std::string_view name) {
  std::lock_guard lock(mutex_);
  auto store = open(name);
  if (!store) return std::move(store).take_error();
  return {};
}

// The file is read before the lock is taken, and the result then replaces the copy in memory,
// including any unsaved changes.
Status StoreFiles::reload(std::string_view name) {
  if (Status s = check_store_name(name); !s) return s;
  auto object = read(name);
  if (!object) return std::move(object).take_error();
  std::lock_guard lock(mutex_);
  stores_.insert_or_assign(std::string(name), std::move(*object));
  return {};
}

Result<std::optional<formats::Value>> StoreFiles::get(std::string_view name, std::string_view key) {
  std::lock_guard lock(mutex_);
  auto store = open(name);
  if (!store) return std::move(store).take_error();
  auto it = (*store)->find(key);
  // A key that is absent gives an empty optional rather than a failure.
  if (it == (*store)->end()) return std::optional<formats::Value>();
  return std::optional<formats::Value>(it->second);
}

Status StoreFiles::set(std::string_view name, std::string key, formats::Value value) {
  std::lock_guard lock(mutex_);
  auto store = open(name);
  if (!store) return std::move(store).take_error();
  (**store)[std::move(key)] = std::move(value);
  return {};
}

Result<bool> StoreFiles::remove(std::string_view name, std::string_view key) {
  std::lock_guard lock(mutex_);
  auto store = open(name);
  if (!store) return std::move(store).take_error();
  auto it = (*store)->find(key);
  // Gives false when the key was not there, so the caller can tell whether anything was removed.
  if (it == (*store)->end()) return false;
  (*store)->erase(it);
  return true;
}

Status StoreFiles::clear(std::string_view name) {
  // Needs nothing of the old content: a damaged file can still be cleared.
  if (Status s = check_store_name(name); !s) return s;
  std::lock_guard lock(mutex_);
  stores_.insert_or_assign(std::string(name), Object{});
  return {};
}

Result<StoreFiles::Object> StoreFiles::entries(std::string_view name) {
  std::lock_guard lock(mutex_);
  auto store = open(name);
  if (!store) return std::move(store).take_error();
  // Returns a copy, so the caller can use it after the lock is released.
  return **store;
}

Status StoreFiles::save(std::string_view name) {
  std::lock_guard lock(mutex_);
  auto store = open(name);
  if (!store) return std::move(store).take_error();
  // A store that was never loaded is opened first; if its file is also missing, "{}" is written.
  const std::string text = formats::write_pretty(formats::Value(**store));
  if (Status dir = ensure_private_dir(folder_); !dir) {
    return fail("Could not save store " + std::string(name) + ": " + dir.error());
  }
  if (Status written = write_private_file(path_of(name), text); !written) {
    return fail("Could not save store " + std::string(name) + ": " + written.error());
  }
  return {};
}

}  // namespace vesko::shell
