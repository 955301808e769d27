/*
 * Tests AssetObjects, a name-to-object map that keeps first-insertion order. Reassigning a name
 * replaces its value in place, without moving it or changing an AssetObjectView taken earlier.
 * Names are whole byte strings, so an empty name and one with an embedded NUL are distinct keys. A
 * second test fills 50000 names, with and without reserve, and checks that a copy and a moved-to
 * map keep order and lookups.
 */
#include "formats/asset_objects.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vesko::formats {
namespace {

// Fails the build if the map's iterator stops meeting the forward-iterator concept.
static_assert(std::forward_iterator<AssetObjects::const_iterator>);

using Entries = std::vector<std::pair<std::string, AssetObject>>;

Entries entries_of(const AssetObjects& objects) {
  Entries out;
  // owned() turns each element's view into an AssetObject that Entries can hold and compare.
  for (const auto& [name, object] : objects) out.emplace_back(name, object.owned());
  return out;
}

TEST(AssetObjects, KeepsFirstPlaceTakesTheLaterValueAndComparesWholeNames) {
  const std::string nul_name("n\0ul", 4);
  AssetObjects objects;
  EXPECT_TRUE(objects.empty());
  EXPECT_EQ(objects.find("a"), objects.end());
  objects.insert_or_assign("b", {"bb", 1});
  objects.insert_or_assign("a", {"aa", 2});
  objects.insert_or_assign("", {"", 0});
  objects.insert_or_assign(nul_name, {"nn", 4});
  const AssetObjectView before = objects.at("b");
  // The hash grows, but b keeps the first place it was inserted in.
  objects.insert_or_assign("b", {"a longer hash than before", 5});
  EXPECT_EQ(entries_of(objects), (Entries{{"b", {"a longer hash than before", 5}},
                                          {"a", {"aa", 2}},
                                          {"", {"", 0}},
                                          {nul_name, {"nn", 4}}}));
  EXPECT_EQ(before, (AssetObject{"bb", 1}));  // an earlier view is left as it was
  EXPECT_EQ(objects.find(nul_name)->second, (AssetObject{"nn", 4}));
  EXPECT_FALSE(objects.contains("n"));  // never cut at a NUL
  EXPECT_EQ(objects.count("a"), 1u);
  EXPECT_THROW((void)objects.at("c"), std::out_of_range);
}

TEST(AssetObjects, FindsEveryNameAcrossGrowthCopiesAndMoves) {
  for (const bool reserved : {false, true}) {
    AssetObjects objects;
    // Each round runs twice, once reserving up front and once growing as it goes; both must give
    // the same map.
    if (reserved) objects.reserve(50000);
    for (int k = 0; k < 50000; ++k) {
      objects.insert_or_assign("objects/" + std::to_string(k), {std::to_string(k * 7), 1u * k});
    }
    AssetObjects copy = objects;
    AssetObjects moved = std::move(objects);
    objects = AssetObjects();
    objects.insert_or_assign("fresh", {"f", 1});  // a moved-from map is usable again
    EXPECT_EQ(entries_of(objects), (Entries{{"fresh", {"f", 1}}}));
    for (AssetObjects* map : {&copy, &moved}) {
      ASSERT_EQ(map->size(), 50000u);
      std::uint64_t expected = 0;
      for (const auto& [name, object] : *map) {
        ASSERT_EQ(name, "objects/" + std::to_string(expected));
        ASSERT_EQ(object, (AssetObject{std::to_string(expected * 7), expected}));
        ++expected;
      }
      // Samples every 997th name, 51 lookups from 0 to 49850, so lookups are checked as well as
      // iteration after the copy and the move.
      for (int k = 0; k < 50000; k += 997) {
        EXPECT_EQ(map->at("objects/" + std::to_string(k)).size, 1u * k);
      }
      EXPECT_FALSE(map->contains("objects/50000"));
    }
  }
}

}  // namespace
}  // namespace vesko::formats
