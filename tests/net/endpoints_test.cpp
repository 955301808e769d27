/*
 * Pins the production endpoint bases and the two URL builders derived from them, asset_object_url
 * and version_manifest_url.
 */
#include "net/endpoints.hpp"

#include <gtest/gtest.h>

namespace vesko::net {
namespace {

// The outside addresses this build talks to: a changed value must be a
// deliberate edit here too.
TEST(Endpoints, ProductionValues) {
  const Endpoints& e = Endpoints::production();
  // The www base comes before the bare base, the order in which the bridge tries them.
  // fabric_maven_base is the only value that ends in a slash.
  EXPECT_EQ(e.site_bases,
            (std::vector<std::string>{"https://www.veskonetwork.com", "https://veskonetwork.com"}));
  EXPECT_EQ(e.version_metadata_base, "https://piston-meta.mojang.com");
  EXPECT_EQ(e.asset_object_store_base, "https://resources.download.minecraft.net");
  EXPECT_EQ(e.java_vendor_api_base, "https://api.adoptium.net");
  EXPECT_EQ(e.fabric_meta_base, "https://meta.fabricmc.net");
  EXPECT_EQ(e.fabric_maven_base, "https://maven.fabricmc.net/");
  EXPECT_EQ(e.forge_maven_base, "https://maven.minecraftforge.net");
  EXPECT_EQ(e.modrinth_api_base, "https://api.modrinth.com");
  EXPECT_EQ(version_manifest_url(e),
            "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json");
}

// The object URL is the base, then the first two characters of the hash as a directory, then the
// whole hash. For example, "bdf48e…" gives "/bd/bdf48e…".
TEST(Endpoints, AssetObjectAddressIsBaseFirstTwoHexDigitsAndHash) {
  Endpoints e;
  e.asset_object_store_base = "http://127.0.0.1:9";
  EXPECT_EQ(asset_object_url(e, "bdf48ef6b5d0d23bbb02e17d04865216179f510a"),
            "http://127.0.0.1:9/bd/bdf48ef6b5d0d23bbb02e17d04865216179f510a");
}

}  // namespace
}  // namespace vesko::net
