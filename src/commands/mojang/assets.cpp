/*
 * Installs the asset store. download_assets fetches and saves the index, then lists each object
 * whose hash-named file is not yet present. download_asset_objects fetches that list with
 * services.concurrency requests at once, checks each body's SHA-1 and writes it under
 * objects/{first two characters}/{hash}. Progress counts the index sizes of stored objects against
 * their sum, and the step fails when the stored bytes fall short of that sum. Failures of single
 * objects are only printed to standard error.
 */
#include "commands/mojang/assets.hpp"

#include <cstdio>
#include <limits>

#include "commands/downloader/instance_files.hpp"
#include "commands/downloader/path_rules.hpp"
#include "commands/downloader/progress_events.hpp"
#include "core/digest.hpp"
#include "formats/asset_index.hpp"
#include "net/http_client.hpp"
#include "net/parallel_fetch.hpp"
#include "net/status_text.hpp"
#include "platform/file_write.hpp"

namespace vesko::mojang {

namespace fs = std::filesystem;
using downloader::emit_download_progress;

namespace {

// The line is built first and written with one fwrite, then flushed so it shows at once.
void error_line(const std::string& text) {
  const std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string lower_hex(std::string_view hash) {
  std::string out(hash);
  for (char& c : out) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

fs::path object_file(const fs::path& objects, std::string_view hash) {
  // For a hash that starts "3f" the file is objects/3f/{hash}; the hash keeps its letter case in
  // the name.
  return objects / std::string(hash.substr(0, 2)) / std::string(hash);
}

// The object goes to a temporary name of its own and is renamed into place,
// so a broken write never leaves a file that a later install would count as
// present, and two installs of one instance never share a temporary.
Status write_object(const fs::path& file, std::string_view bytes) {
  if (Status s = downloader::create_folders(file.parent_path()); !s) return s;
  return platform::replace_file(file, bytes);
}

// Fetches `missing` and answers the bytes stored (the index's sizes).
std::uint64_t download_asset_objects(EventSink& events, const AssetServices& services,
                                     const net::HttpClient& client, const fs::path& objects,
                                     const std::vector<MissingAssetObject>& missing,
                                     std::uint64_t total) {
  std::vector<net::Fetch> fetches;
  std::vector<const MissingAssetObject*> fetched;
  for (const auto& object : missing) {
    // An invalid hash is skipped rather than fetched, so its size never reaches stored and the
    // step ends short of total.
    if (!is_asset_hash(object.hash)) {
      error_line("Failed to download asset " + object.name + " bytes: invalid hash \"" +
                 object.hash + "\"");
      continue;
    }
    // No more bytes are held than the index says the object has.
    fetches.push_back({net::asset_object_url(services.endpoints, object.hash), object.size});
    // fetched runs parallel to fetches, so the callback's index finds the object behind each
    // result.
    fetched.push_back(&object);
  }
  std::uint64_t stored = 0;
  net::fetch_all(
      client, fetches, services.concurrency, [&](std::size_t index, Result<net::Response> outcome) {
        const MissingAssetObject& object = *fetched[index];
        if (!outcome) {
          error_line("Failed to connect for asset " + object.name + ": " + outcome.error());
          return;
        }
        if (!outcome->body) {
          error_line("Failed to download asset " + object.name +
                     " bytes: " + outcome->body.error());
          return;
        }
        // A failed body read is reported before the status, so a non-2xx answer whose body also
        // failed reports the body error.
        if (!outcome->head.success()) {
          error_line("Failed to download asset " + object.name + " bytes: HTTP " +
                     net::status_text(outcome->head.status));
          return;
        }
        Digest sha1(Digest::Kind::sha1);
        sha1.update(*outcome->body);
        const std::string actual = sha1.hex();
        // The index hash is lowered before it is compared with the computed hex, while the file
        // name still uses the hash as listed.
        if (actual != lower_hex(object.hash)) {
          error_line("Failed to download asset " + object.name +
                     " bytes: SHA1 mismatch, expected " + object.hash + ", got " + actual);
          return;
        }
        if (Status s = write_object(object_file(objects, object.hash), *outcome->body); !s) {
          error_line("Failed to write asset " + object.name + ": " + s.error());
          return;
        }
        // stored grows by the index's size, not by the bytes received, and each success emits
        // progress with the running sum.
        stored += object.size;
        emit_download_progress(events, stored, total);
      });
  return stored;
}

}  // namespace

bool is_asset_hash(std::string_view hash) {
  if (hash.size() != 40) return false;
  for (char c : hash) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

Status download_assets(EventSink& events, const AssetServices& services, const fs::path& assets_dir,
                       std::string_view index_id, std::string_view index_url) {
  if (Status plain = downloader::check_plain_name("Asset index id", index_id); !plain) return plain;
  auto client = net::HttpClient::build(services.client);
  if (!client) return std::move(client).take_error();
  emit_download_progress(events, 0, 1);
  auto response = client->send(net::Request::get(std::string(index_url)));
  if (!response) return std::move(response).take_error();
  if (!response->body) return std::move(response->body).take_error();
  const fs::path indexes = assets_dir / "indexes";
  if (Status s = downloader::create_folders(indexes); !s) return s;
  if (Status s =
          platform::replace_file(indexes / (std::string(index_id) + ".json"), *response->body);
      !s) {
    return s;
  }
  auto index = formats::parse_asset_index(*response->body);
  if (!index) return std::move(index).take_error();

  const fs::path objects = assets_dir / "objects";
  std::vector<MissingAssetObject> missing;
  std::uint64_t total = 0;
  for (const auto& [name, object] : index->objects) {
    std::error_code ec;
    // An object counts as present only when its hash is valid and its file exists; an error from
    // exists counts as absent. Invalid hashes therefore still join the missing list and the total.
    if (is_asset_hash(object.hash) && fs::exists(object_file(objects, object.hash), ec)) continue;
    // The check runs before the addition, so total never wraps: a size larger than the room left
    // below the 64-bit maximum is refused.
    if (object.size > std::numeric_limits<std::uint64_t>::max() - total) {
      return fail("Asset index " + std::string(index_id) + " lists more than " +
                  std::to_string(std::numeric_limits<std::uint64_t>::max()) +
                  " bytes of missing objects");
    }
    missing.push_back({std::string(name), std::string(object.hash), object.size});
    total += object.size;
  }
  if (total == 0) {
    emit_download_progress(events, 1, 1);
  } else {
    const std::uint64_t stored =
        download_asset_objects(events, services, *client, objects, missing, total);
    // For example, with total 5000 and one 1200-byte object failing, stored is 3800 and the step
    // fails with "3800 / 5000 bytes".
    if (stored < total) {
      return fail("Failed to download all assets: " + std::to_string(stored) + " / " +
                  std::to_string(total) + " bytes");
    }
    emit_download_progress(events, total, total);
  }
  std::error_code ec;
  // The minecraft and realms folders are made last, with errors ignored; they are reached only
  // once every byte is stored.
  fs::create_directories(assets_dir / "minecraft", ec);
  fs::create_directories(assets_dir / "realms", ec);
  return {};
}

}  // namespace vesko::mojang
