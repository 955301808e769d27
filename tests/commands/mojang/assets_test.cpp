/*
 * Tests download_assets. It fetches an asset index, saves it under indexes, then downloads each
 * listed object missing from the store into objects/<first two hash characters>/<hash>. Objects
 * are fetched sixteen at a time and each is checked against its index size and SHA-1, while
 * progress events carry downloaded and total bytes. A failed object is reported on stderr and kept
 * out of the store while the others continue. The call then fails with the byte count reached, and
 * a later run fetches only what is still missing. The minecraft and realms folders exist only
 * after a run in which every object succeeded.
 */
#include "commands/mojang/assets.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fakes/fake_world.hpp"
#include "formats/json_value.hpp"
#include "support/temp_dir.hpp"

namespace vesko::mojang {
namespace {

namespace fs = std::filesystem;
using fakes::FakeWorld;
using fakes::sha1_hex;

// Turns each event payload into a downloaded and total pair; it assumes every event carries both
// fields as unsigned integers.
std::vector<std::pair<std::uint64_t, std::uint64_t>> progress(const RecordingEventSink& sink) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const auto& e : sink.events()) {
    auto v = formats::parse_value(e.payload_json);
    out.emplace_back(*v->find("downloaded_bytes")->get_if<std::uint64_t>(),
                     *v->find("total_bytes")->get_if<std::uint64_t>());
  }
  return out;
}

// Distinct bodies give distinct hashes. Bodies up to object 9 share one length, and later ones are
// a byte longer.
std::vector<std::string> bodies(std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back("object " + std::to_string(i));
  return out;
}

TEST(DownloadAssets, SixteenInFlightAndEventsThatOnlyRise) {
  FakeWorld world;
  const auto objects = bodies(64);
  const auto index = world.add_asset_index("5", objects);
  // A 50 ms delay per object keeps requests overlapping long enough for the in-flight peak to
  // reach the limit of sixteen.
  world.set_asset_delay(std::chrono::milliseconds(50));
  testing::TempDir dir;
  RecordingEventSink events;
  ASSERT_TRUE(download_assets(events, {world.endpoints()}, dir.path(), "5", index.url).ok());

  EXPECT_EQ(world.asset_max_in_flight(), 16u);
  EXPECT_EQ(world.asset_requests(), 64u);
  const auto seen = progress(events);
  std::uint64_t total = 0;
  for (const auto& body : objects) total += body.size();
  // One event per object plus two more; the first is 0 of 1, sent before the totals are known.
  ASSERT_EQ(seen.size(), 64u + 2u);
  EXPECT_EQ(seen.front(), (std::pair<std::uint64_t, std::uint64_t>{0, 1}));
  // From the third event on, the total stays fixed and downloaded bytes never fall, even though
  // objects finish out of order.
  for (std::size_t i = 2; i < seen.size(); ++i) {
    EXPECT_GE(seen[i].first, seen[i - 1].first) << i;
    EXPECT_EQ(seen[i].second, total);
  }
  EXPECT_EQ(seen.back(), (std::pair{total, total}));
  const std::string hash = sha1_hex(objects[7]);
  // Objects are stored under a folder named by the first two characters of their hash.
  EXPECT_EQ(testing::read_file(dir / "objects" / hash.substr(0, 2) / hash), objects[7]);
  // The index is saved as indexes/<id>.json with the same bytes that were served.
  EXPECT_EQ(fakes::sha1_hex(testing::read_file(dir / "indexes/5.json")), index.sha1);
  EXPECT_TRUE(fs::is_directory(dir / "minecraft"));
  EXPECT_TRUE(fs::is_directory(dir / "realms"));

  // A complete store: only the index is asked for, and 0 of 1 then 1 of 1.
  world.files().clear_requests();
  RecordingEventSink again;
  ASSERT_TRUE(download_assets(again, {world.endpoints()}, dir.path(), "5", index.url).ok());
  // With every object present, the index is the only request.
  EXPECT_EQ(world.files().requests().size(), 1u);
  EXPECT_EQ(progress(again),
            (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}, {1, 1}}));
}

// Object 1 answers 404 and object 2 answers with a body of a different hash, while objects 0 and 3
// still land.
TEST(DownloadAssets, NotFoundWrongHashAndBadHashAreFailedObjects) {
  FakeWorld world;
  const auto objects = bodies(4);
  const auto index = world.add_asset_index("5", objects);
  const std::string missing = sha1_hex(objects[1]);
  world.files().on("GET", "/objects/" + missing.substr(0, 2) + "/" + missing,
                   fakes::Reply::text(404, "nope"));
  const std::string wrong = sha1_hex(objects[2]);
  world.files().on("GET", "/objects/" + wrong.substr(0, 2) + "/" + wrong,
                   fakes::Reply::text(200, "object X"));
  testing::TempDir dir;
  RecordingEventSink events;
  ::testing::internal::CaptureStderr();
  const Status status = download_assets(events, {world.endpoints()}, dir.path(), "5", index.url);
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(status.ok());
  const std::uint64_t size = objects[0].size();
  // All four bodies have the same length, so two successes out of four give 2 x size of 4 x size.
  EXPECT_EQ(status.error(), "Failed to download all assets: " + std::to_string(2 * size) + " / " +
                                std::to_string(4 * size) + " bytes");
  EXPECT_NE(stderr_text.find("Failed to download asset obj/1 bytes: HTTP 404 Not Found\n"),
            std::string::npos)
      << stderr_text;
  EXPECT_NE(stderr_text.find("Failed to download asset obj/2 bytes: SHA1 mismatch, expected " +
                             wrong + ", got " + sha1_hex("object X") + "\n"),
            std::string::npos)
      << stderr_text;
  // Neither failed object leaves a file, and because a failure occurred the minecraft folder is
  // not made.
  EXPECT_FALSE(fs::exists(dir / "objects" / missing.substr(0, 2) / missing));
  EXPECT_FALSE(fs::exists(dir / "objects" / wrong.substr(0, 2) / wrong));
  EXPECT_FALSE(fs::exists(dir / "minecraft"));

  // The next run asks only for the two that failed.
  world.files().clear_requests();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(download_assets(events, {world.endpoints()}, dir.path(), "5", index.url).ok());
  ::testing::internal::GetCapturedStderr();
  // One index request plus the two objects that failed last time.
  EXPECT_EQ(world.files().requests().size(), 3u);
}

TEST(DownloadAssets, AnObjectLongerThanItsIndexSizeIsAFailedObject) {
  FakeWorld world;
  const auto objects = bodies(2);
  world.add_asset_index("served", objects);
  const std::string short_hash = sha1_hex(objects[0]), whole_hash = sha1_hex(objects[1]);
  // The index states one byte less than the body's real length, so the download exceeds that limit
  // and is rejected.
  const std::uint64_t stated = objects[0].size() - 1;
  const auto index = world.publish(
      "/indexes/5.json", R"({"objects":{"short":{"hash":")" + short_hash + R"(","size":)" +
                             std::to_string(stated) + R"(},"whole":{"hash":")" + whole_hash +
                             R"(","size":)" + std::to_string(objects[1].size()) + "}}}");
  testing::TempDir dir;
  RecordingEventSink events;
  ::testing::internal::CaptureStderr();
  const Status status = download_assets(events, {world.endpoints()}, dir.path(), "5", index.url);
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  // Only the whole object counts as downloaded; the total is the stated short size plus the whole
  // size.
  EXPECT_EQ(status.error(), "Failed to download all assets: " + std::to_string(objects[1].size()) +
                                " / " + std::to_string(stated + objects[1].size()) + " bytes");
  EXPECT_NE(stderr_text.find("Failed to download asset short bytes: response body larger than " +
                             std::to_string(stated) + " bytes for url (" +
                             world.endpoints().asset_object_store_base + "/" +
                             short_hash.substr(0, 2) + "/" + short_hash + ")\n"),
            std::string::npos)
      << stderr_text;
  EXPECT_FALSE(fs::exists(dir / "objects" / short_hash.substr(0, 2) / short_hash));
  EXPECT_EQ(testing::read_file(dir / "objects" / whole_hash.substr(0, 2) / whole_hash), objects[1]);
}

// Sizes of the largest uint64 value and 1 would overflow the total, so the call fails after the
// index and before any object request.
TEST(DownloadAssets, SizesThatAddUpPastWhatCountsFailBeforeAnyRequest) {
  FakeWorld world;
  const auto objects = bodies(2);
  world.add_asset_index("served", objects);
  const auto index =
      world.publish("/indexes/5.json", R"({"objects":{"a":{"hash":")" + sha1_hex(objects[0]) +
                                           R"(","size":18446744073709551615},"b":{"hash":")" +
                                           sha1_hex(objects[1]) + R"(","size":1}}})");
  testing::TempDir dir;
  RecordingEventSink events;
  world.files().clear_requests();
  const Status status = download_assets(events, {world.endpoints()}, dir.path(), "5", index.url);
  EXPECT_EQ(status.error(),
            "Asset index 5 lists more than 18446744073709551615 bytes of missing objects");
  // Only the index was fetched.
  EXPECT_EQ(world.files().requests().size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "objects"));
  EXPECT_FALSE(fs::exists(dir / "minecraft"));
}

// A non-empty folder already sits at hash.part-<pid> for each object, so the writes succeed only
// if each one uses a temporary name that goes beyond the process id.
TEST(DownloadAssets, EachObjectWriteHasATemporaryNameOfItsOwn) {
  FakeWorld world;
  const auto objects = bodies(2);
  const auto index = world.add_asset_index("5", objects);
  testing::TempDir dir;
  // What another install of this instance in this process is writing (or a
  // killed one left) under a name shared by process id takes no object down.
  for (const auto& body : objects) {
    const std::string hash = sha1_hex(body);
    fs::create_directories(dir / "objects" / hash.substr(0, 2) /
                           (hash + ".part-" + std::to_string(::getpid())) / "busy");
  }
  RecordingEventSink events;
  const Status status = download_assets(events, {world.endpoints()}, dir.path(), "5", index.url);
  ASSERT_TRUE(status.ok()) << status.error();
  for (const auto& body : objects) {
    const std::string hash = sha1_hex(body);
    EXPECT_EQ(testing::read_file(dir / "objects" / hash.substr(0, 2) / hash), body);
  }
}

// Neither object is fetched: one hash contains path steps and the other is two characters long.
// Their sizes add to 5 + 1 = 6 bytes total, with 0 downloaded.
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
  // The index is the only request, so neither invalid hash was fetched.
  EXPECT_EQ(world.files().requests().size(), 1u);
  // Forty hex characters pass in either letter case, and a single non-hex character fails.
  EXPECT_TRUE(is_asset_hash("0123456789abcdef0123456789ABCDEF01234567"));
  EXPECT_FALSE(is_asset_hash("0123456789abcdef0123456789abcdef0123456g"));
}

}  // namespace
}  // namespace vesko::mojang
