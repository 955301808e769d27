#include "formats/asset_objects.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace vesko::formats {
namespace {

constexpr std::uint64_t kHashBits = 0xFFFFFFFF00000000u;
constexpr std::uint64_t kEntryBits = 0x00000000FFFFFFFFu;
// Blocks start small (a small index stays small) and double up to this size.
constexpr std::size_t kFirstBlock = 16 * 1024;
constexpr std::size_t kLargestBlock = 1024 * 1024;

// The upper 32 bits serve as both the probe start and the tag kept in a slot.
std::uint64_t hash_of(std::string_view name) {
  const std::uint64_t h = std::hash<std::string_view>{}(name);
  return h ^ (h << 32);  // both halves depend on the whole hash
}

std::size_t entry_of(std::uint64_t slot) {
  // A slot's low half holds the entry index plus one, so 0 can mark an empty slot.
  return static_cast<std::size_t>((slot & kEntryBits) - 1);
}

std::size_t table_size_for(std::size_t count) {
  std::size_t size = 16;
  while (count * 4 > size * 3) size *= 2;
  return size;
}

}  // namespace

AssetObjects::value_type AssetObjects::const_iterator::operator*() const {
  // Name and hash bytes are stored back to back in an arena block; the views point there.
  return {std::string_view(at_->name, at_->name_size),
          AssetObjectView{std::string_view(at_->name + at_->name_size, at_->hash_size), at_->size}};
}

AssetObjects::AssetObjects(const AssetObjects& other) {
  // Re-inserting gives the copy its own blocks, holding only the current values.
  reserve(other.size());
  for (const auto& [name, object] : other) insert_or_assign(name, object.hash, object.size);
}

void AssetObjects::swap(AssetObjects& other) noexcept {
  entries_.swap(other.entries_);
  slots_.swap(other.slots_);
  blocks_.swap(other.blocks_);
  std::swap(free_, other.free_);
  std::swap(free_size_, other.free_size_);
  std::swap(stored_, other.stored_);
}

AssetObjects::const_iterator AssetObjects::find(std::string_view name) const {
  if (slots_.empty()) return end();
  const std::uint64_t slot = slots_[probe(name, hash_of(name))];
  // `probe` returns either the slot holding `name` or the empty slot where it would go.
  return slot == 0 ? end() : const_iterator(entries_.data() + entry_of(slot));
}

AssetObjectView AssetObjects::at(std::string_view name) const {
  const const_iterator it = find(name);
  if (it == end()) throw std::out_of_range("AssetObjects::at: no such name");
  return (*it).second;
}

void AssetObjects::insert_or_assign(std::string_view name, std::string_view hash,
                                    std::uint64_t size) {
  // Growing first keeps an empty slot for `probe` to stop at. With 12 entries in 16 slots, the
  // 13th gives 52 > 48, so the table becomes 32 slots.
  if ((entries_.size() + 1) * 4 > slots_.size() * 3) {
    rebuild(slots_.empty() ? 16 : slots_.size() * 2);
  }
  const std::uint64_t key = hash_of(name);
  const std::size_t at = probe(name, key);
  // A repeated name is stored again too: views of its earlier hash stay as they were.
  char* bytes = store(name.size() + hash.size());
  std::copy(hash.begin(), hash.end(), std::copy(name.begin(), name.end(), bytes));
  const Entry entry{bytes, name.size(), hash.size(), size};
  // An existing name is replaced in place and keeps its position in `entries_`.
  if (slots_[at] != 0) {
    entries_[entry_of(slots_[at])] = entry;
    return;
  }
  slots_[at] = (key & kHashBits) | (entries_.size() + 1);
  entries_.push_back(entry);
}

void AssetObjects::reserve(std::size_t count) {
  entries_.reserve(count);
  if (count * 4 > slots_.size() * 3) rebuild(table_size_for(count));
}

std::size_t AssetObjects::probe(std::string_view name, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  // Ends because the load never exceeds 3/4, so an empty slot is always reached; callers make sure
  // `slots_` is not empty first.
  for (std::size_t at = static_cast<std::size_t>(hash >> 32) & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    if (slot == 0) return at;
    // A different tag skips the string comparison.
    if ((slot & kHashBits) != (hash & kHashBits)) continue;
    const Entry& entry = entries_[entry_of(slot)];
    if (std::string_view(entry.name, entry.name_size) == name) return at;
  }
}

void AssetObjects::rebuild(std::size_t table_size) {
  std::vector<std::uint64_t> slots(table_size, 0);
  const std::size_t mask = table_size - 1;
  for (const std::uint64_t slot : slots_) {
    if (slot == 0) continue;
    // The start is recomputed from the stored tag, so no name is rehashed; `entries_` is untouched
    // and its indices stay valid.
    std::size_t at = static_cast<std::size_t>(slot >> 32) & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = slot;
  }
  slots_ = std::move(slots);
}

char* AssetObjects::store(std::size_t bytes) {
  if (bytes > free_size_) {
    // Each new block is as large as everything stored so far, clamped to 16 KiB-1 MiB: 16K, 16K,
    // 32K, 64K and so on. A larger request gets a block of its own size, and the unused rest of
    // the old block is left unused.
    const std::size_t grown = std::clamp(stored_, kFirstBlock, kLargestBlock);
    const std::size_t block = std::max(grown, bytes);
    // Blocks are never freed or moved while the map lives, so views into them stay valid as the
    // map grows.
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
    free_ = blocks_.back().get();
    free_size_ = block;
    stored_ += block;
  }
  char* at = free_;
  free_ += bytes;
  free_size_ -= bytes;
  return at;
}

}  // namespace vesko::formats
