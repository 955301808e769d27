#include "commands/mojang/assets.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_world.hpp"
#include "formats/json_value.hpp"
#include "support/temp_dir.hpp"

namespace vesko::mojang {
namespace {

namespace fs = std::filesystem;
using fakes::FakeWorld;
using fakes::sha1_hex;

std::vector<std::pair<std::uint64_t, std::uint64_t>> progress(const RecordingEventSink& sink) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const auto& e : sink.events()) {
    auto v = formats::parse_value(e.payload_json);
    out.emplace_back(*v->find("downloaded_bytes")->get_if<std::uint64_t>(),
                     *v->find("total_bytes")->get_if<std::uint64_t>());
  }
  return out;
}

std::vector<std::string> bodies(std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back("object " + std::to_string(i));
  return out;
}

TEST(DownloadAssets, SixteenInFlightAndEventsThatOnlyRise) {
  FakeWorld world;
  const auto objects = bodies(64);
  const auto index = world.add_asset_index("5", objects);
  world.set_asset_delay(std::chrono::milliseconds(50));
  testing::TempDir dir;
  RecordingEventSink events;
  ASSERT_TRUE(download_assets(events, {world.endpoints()}, dir.path(), "5", index.url).ok());

  EXPECT_EQ(world.asset_max_in_flight(), 16u);
  EXPECT_EQ(world.asset_requests(), 64u);
  const auto seen = progress(events);
  std::uint64_t total = 0;
  for (const auto& body : objects) total += body.size();
  ASSERT_EQ(seen.size(), 64u + 2u);
  EXPECT_EQ(seen.front(), (std::pair<std::uint64_t, std::uint64_t>{0, 1}));
  for (std::size_t i = 2; i < seen.size(); ++i) {
    EXPECT_GE(seen[i].first, seen[i - 1].first) << i;
    EXPECT_EQ(seen[i].second, total);
  }
  EXPECT_EQ(seen.back(), (std::pair{total, total}));
  const std::string hash = sha1_hex(objects[7]);
  EXPECT_EQ(testing::read_file(dir / "objects" / hash.substr(0, 2) / hash), objects[7]);
  EXPECT_EQ(fakes::sha1_hex(testing::read_file(dir / "indexes/5.json")), index.sha1);
  EXPECT_TRUE(fs::is_directory(dir / "minecraft"));
  EXPECT_TRUE(fs::is_directory(dir / "realms"));

  // A complete store: only the index is asked for, and 0 of 1 then 1 of 1.
  world.files().clear_requests();
  RecordingEventSink again;
  ASSERT_TRUE(download_assets(again, {world.endpoints()}, dir.path(), "5", index.url).ok());
  EXPECT_EQ(world.files().requests().size(), 1u);
  EXPECT_EQ(progress(again),
            (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}, {1, 1}}));
}

TEST(DownloadAssets, NotFoundWrongHashAndBadHashAreFailedObjects) {
  FakeWorld world;
  const auto objects = bodies(4);
  const auto index = world.add_asset_index("5", objects);
  const std::string missing = sha1_hex(objects[1]);
  world.files().on("GET", "/objects/" + missing.substr(0, 2) + "/" + missing,
                   fakes::Reply::text(404, "nope"));
  const std::string wrong = sha1_hex(objects[2]);
  world.files().on("GET", "/objects/" + wrong.substr(0, 2) + "/" + wrong,
                   fakes::Reply::text(200, "not the object"));
  testing::TempDir dir;
  RecordingEventSink events;
  ::testing::internal::CaptureStderr();
  const Status status = download_assets(events, {world.endpoints()}, dir.path(), "5", index.url);
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(status.ok());
  const std::uint64_t size = objects[0].size();
  EXPECT_EQ(status.error(), "Failed to download all assets: " + std::to_string(2 * size) + " / " +
                                std::to_string(4 * size) + " bytes");
  EXPECT_NE(stderr_text.find("Failed to download asset obj/1 bytes: HTTP 404 Not Found\n"),
            std::string::npos)
      << stderr_text;
  EXPECT_NE(stderr_text.find("Failed to download asset obj/2 bytes: SHA1 mismatch, expected " +
                             wrong + ", got " + sha1_hex("not the object") + "\n"),
            std::string::npos)
      << stderr_text;
  EXPECT_FALSE(fs::exists(dir / "objects" / missing.substr(0, 2) / missing));
  EXPECT_FALSE(fs::exists(dir / "objects" / wrong.substr(0, 2) / wrong));
  EXPECT_FALSE(fs::exists(dir / "minecraft"));

  // The next run asks only for the two that failed.
  world.files().clear_requests();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(download_assets(events, {world.endpoints()}, dir.path(), "5", index.url).ok());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(world.files().requests().size(), 3u);
}

TEST(DownloadAssets, AHashThatIsNoFileNameIsAFailedObject) {
  FakeWorld world;
  const auto index = world.publish(
      "/indexes/bad.json",
      R"({"objects":{"evil":{"hash":"../../../../etc/passwd-0123456789abcdef0123","size":5},)"
      R"("short":{"hash":"ab","size":1}}})");
  testing::TempDir dir;
  RecordingEventSink events;
  ::testing::internal::CaptureStderr();
  const Status status =
      download_assets(events, {world.endpoints()}, dir / "assets", "bad", index.url);
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status.error(), "Failed to download all assets: 0 / 6 bytes");
  EXPECT_NE(stderr_text.find("Failed to download asset evil bytes: invalid hash"),
            std::string::npos);
  EXPECT_EQ(world.files().requests().size(), 1u);
  EXPECT_TRUE(is_asset_hash("0123456789abcdef0123456789ABCDEF01234567"));
  EXPECT_FALSE(is_asset_hash("0123456789abcdef0123456789abcdef0123456g"));
}

}  // namespace
}  // namespace vesko::mojang
