// AssetObjects: the objects of an asset index, a map from asset name to its
// hash and size. An index holds tens of thousands of names, so the map is
// flat: names and hashes are copied one after the other into large blocks
// that never move, the entries sit in one array in the order the names were
// first inserted, and a table of entry numbers finds a name. Reading, looking
// up and freeing then cost the same per entry whatever the index's size: no
// allocation per entry and no node to chase.
//
//   for (const auto& [name, object] : index.objects)   // document order
//     fetch(object.hash, object.size);
//   if (auto it = index.objects.find("icons/a.png"); it != index.objects.end())
//     it->second.size ...
//
// Names are compared byte for byte; a repeated name takes the later hash and
// size and keeps its first place. The views handed out stay valid while the
// map lives (inserting never moves stored bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesko::formats {

struct AssetObject {
  std::string hash;  // not checked: callers must not trust it as a path
  std::uint64_t size = 0;

  friend bool operator==(const AssetObject&, const AssetObject&) = default;
};

// One object as the map holds it: its hash is a view into the map.
struct AssetObjectView {
  std::string_view hash;  // not checked: callers must not trust it as a path
  std::uint64_t size = 0;

  AssetObject owned() const { return {std::string(hash), size}; }
  friend bool operator==(const AssetObjectView& a, const AssetObject& b) {
    return a.hash == b.hash && a.size == b.size;
  }
};

class AssetObjects {
  struct Entry;

 public:
  using value_type = std::pair<std::string_view, AssetObjectView>;

  class const_iterator {
   public:
    // Dereferencing gives a pair of views by value: a forward iterator to
    // C++20 algorithms, an input iterator to the older ones.
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = AssetObjects::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    struct pointer {
      value_type value;
      const value_type* operator->() const { return &value; }
    };

    const_iterator() = default;
    value_type operator*() const;
    pointer operator->() const { return {**this}; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const const_iterator&, const const_iterator&) = default;

   private:
    friend class AssetObjects;
    explicit const_iterator(const Entry* at) : at_(at) {}
    const Entry* at_ = nullptr;
  };
  using iterator = const_iterator;

  AssetObjects() = default;
  AssetObjects(AssetObjects&& other) noexcept { swap(other); }
  AssetObjects& operator=(AssetObjects&& other) noexcept {
    AssetObjects taken(std::move(other));
    swap(taken);
    return *this;
  }
  AssetObjects(const AssetObjects& other);
  AssetObjects& operator=(const AssetObjects& other) {
    AssetObjects copy(other);
    swap(copy);
    return *this;
  }
  ~AssetObjects() = default;
  void swap(AssetObjects& other) noexcept;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return const_iterator(entries_.data()); }
  const_iterator end() const { return const_iterator(entries_.data() + entries_.size()); }

  const_iterator find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != end(); }
  std::size_t count(std::string_view name) const { return contains(name) ? 1 : 0; }
  // The object of `name`; std::out_of_range when there is none.
  AssetObjectView at(std::string_view name) const;

  // Adds `name`, or gives it the new hash and size (it keeps its place).
  void insert_or_assign(std::string_view name, std::string_view hash, std::uint64_t size);
  void insert_or_assign(std::string_view name, const AssetObject& object) {
    insert_or_assign(name, object.hash, object.size);
  }
  // Room for `count` entries without growing the entry array or the table.
  void reserve(std::size_t count);

 private:
  struct Entry {
    const char* name;  // the name's bytes, then the hash's, in a block
    std::size_t name_size;
    std::size_t hash_size;
    std::uint64_t size;
  };

  // The slot holding `name`, or the empty slot where it belongs.
  std::size_t probe(std::string_view name, std::uint64_t hash) const;
  void rebuild(std::size_t table_size);
  // Room for `bytes` more stored bytes; gives where they go.
  char* store(std::size_t bytes);

  std::vector<Entry> entries_;
  // 0 when empty, else the upper half of the name's hash and the entry's
  // number plus one: the table regrows from the slots alone, and most
  // mismatches are found without reading a name. A power of two in size, at
  // most 3/4 full.
  std::vector<std::uint64_t> slots_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // the unused end of the last block
  std::size_t free_size_ = 0;
  std::size_t stored_ = 0;  // bytes in all blocks together
};

}  // namespace vesko::formats
