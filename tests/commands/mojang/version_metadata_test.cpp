/*
 * Tests for turning a version's metadata into download targets, and for fetching that metadata
 * through the version manifest. Small builders write the JSON text. with_libraries wraps library
 * entries in a version that has a fixed client download and asset index. artifact writes one
 * library entry with an artifact download and optional rules. parse_version_downloads is checked
 * for which entries become library or native targets under a natives profile, how texts that are
 * not strings are read, and its exact failure texts. fetch_version_json is run against a fake
 * server.
 */
#include "commands/mojang/version_metadata.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_server.hpp"
#include "net/http_errors.hpp"

namespace vesko::mojang {
namespace {

using formats::Value;
using platform::linux_natives_profile;
using platform::windows_natives_profile;

// Reports a parse failure, with its error, to the running test before the value is taken out.
Value parse(std::string_view text) {
  auto v = formats::parse_value(text);
  EXPECT_TRUE(v.ok()) << v.error();
  return std::move(v).value();
}

// The client sha1 is null here, so every document from this builder yields a client target with no
// digest. The libraries text goes between the array brackets unchanged, so callers join their
// entries with commas.
std::string with_libraries(std::string_view libraries) {
  return R"({"downloads":{"client":{"url":"http://h/client.jar","sha1":null}},)"
         R"("assetIndex":{"id":"5","url":"http://h/5.json"},"libraries":[)" +
         std::string(libraries) + "]}";
}

// The url ends with the same path and the sha1 is always aa. Rules, when given, are raw JSON put
// in as the rules member before downloads.
std::string artifact(std::string_view name, std::string_view path, std::string_view rules = "") {
  std::string text = R"({"name":")" + std::string(name) + R"(",)";
  if (!rules.empty()) text += R"("rules":)" + std::string(rules) + ",";
  return text + R"("downloads":{"artifact":{"path":")" + std::string(path) +
         R"(","url":"http://h/)" + std::string(path) + R"(","sha1":"aa"}}})";
}

// Keeps only the paths, in order, so whole target lists compare as plain vectors.
std::vector<std::string> paths(const std::vector<DownloadTarget>& targets) {
  std::vector<std::string> out;
  for (const auto& t : targets) out.push_back(t.path);
  return out;
}

TEST(ParseVersionDownloads, SelectsLibrariesAndNativesForTheProfile) {
  const std::string libraries =
      artifact("org.lwjgl:lwjgl:3.3.3", "org/lwjgl/lwjgl.jar") + "," +
      artifact("org.lwjgl:lwjgl:3.3.3:natives-windows", "org/lwjgl/lwjgl-natives-windows.jar") +
      "," +
      artifact("org.lwjgl:lwjgl:3.3.3:natives-windows-arm64",
               "org/lwjgl/lwjgl-natives-windows-arm64.jar") +
      "," + artifact("org.lwjgl:lwjgl:3.3.3:natives-linux", "org/lwjgl/lwjgl-natives-linux.jar") +
      "," + artifact("a:sources:1", "a/a-1-sources.jar") + "," +
      artifact("a:resources:1", "a/resources/a-1.jar") + "," +
      // Documentation, sources and natives in any letter case: no class path jar.
      artifact("a:doc:1:javadoc", "a/a-1-javadoc.jar") + "," +
      artifact("a:src:1", "a/a-1-Sources.jar") + "," +
      artifact("a:helper:1", "a/natives-helper/a-1.jar") + "," +
      artifact("r:allow-then-no-osx:1", "r/1.jar",
               R"([{"action":"allow"},{"action":"disallow","os":{"name":"osx"}}])") +
      "," + artifact("r:osx-only:1", "r/2.jar", R"([{"action":"allow","os":{"name":"osx"}}])") +
      "," + artifact("r:empty-rules:1", "r/3.jar", "[]") + "," +
      R"({"name":"old:natives:1","downloads":{"classifiers":{)"
      R"("natives-windows":{"path":"old/n-win.jar","url":"http://h/w","sha1":"bb"},)"
      R"("natives-linux":{"path":"old/n-linux.jar","url":"http://h/l","sha1":null}}}},)"
      R"({"name":"osx:only:1","downloads":{"classifiers":{)"
      R"("natives-osx":{"path":"o/n-osx.jar","url":"http://h/o","sha1":"cc"}}}},)"
      R"("not an object",{"name":"no:downloads:1"},)"
      // Skipped downloads need no digest.
      R"({"name":"s:skipped:1","downloads":{"artifact":{"path":"s/s-1-sources.jar","url":"u"}}},)"
      R"({"name":"o:other:1:natives-macos","downloads":{"artifact":{"path":"o/o.jar"}}})";
  // Built once and read under two profiles; the document itself is expected back unchanged as
  // version_json.
  const Value json = parse(with_libraries(libraries));

  auto win = parse_version_downloads(json, "1.20.1", windows_natives_profile());
  ASSERT_TRUE(win.ok()) << win.error();
  // Library targets keep the artifact path under libraries/, in document order. These are left
  // out: every natives entry, sources and javadoc in any letter case, a natives folder, the
  // osx-only rule, empty rules, a non-object entry and an entry without downloads. r/1.jar stays
  // because its only disallow names osx.
  EXPECT_EQ(paths(win->library_targets),
            (std::vector<std::string>{"libraries/org/lwjgl/lwjgl.jar",
                                      "libraries/a/resources/a-1.jar", "libraries/r/1.jar"}));
  // Native targets drop the folders and keep only the file name under natives-cache/, so the lwjgl
  // artifact and the old classifier flatten alike. The arm64, linux, osx and macos natives are not
  // taken for this profile.
  EXPECT_EQ(paths(win->native_targets),
            (std::vector<std::string>{"natives-cache/lwjgl-natives-windows.jar",
                                      "natives-cache/n-win.jar"}));
  // The client target is the bare file name, and a null client sha1 becomes no digest at all, not
  // the empty text that natives get.
  EXPECT_EQ(win->client_target.path, "client.jar");
  EXPECT_EQ(win->client_target.sha1, std::nullopt);
  EXPECT_EQ(win->asset_index_id, "5");
  EXPECT_EQ(win->asset_index_url, "http://h/5.json");
  EXPECT_EQ(win->version_json, json);

  // Same document under the linux profile: the linux artifact and the linux classifier are chosen
  // instead, in the same order.
  auto linux = parse_version_downloads(json, "1.20.1", linux_natives_profile());
  ASSERT_TRUE(linux.ok()) << linux.error();
  EXPECT_EQ(paths(linux->native_targets),
            (std::vector<std::string>{"natives-cache/lwjgl-natives-linux.jar",
                                      "natives-cache/n-linux.jar"}));
  // A null digest is the empty text, which no download matches.
  EXPECT_EQ(linux->native_targets[1].sha1, "");
}

TEST(ParseVersionDownloads, TextsThatAreNotStringsBecomeEmpty) {
  // Builds a version with only a client download and an asset index, so these cases produce no
  // library or native target.
  auto client = [](std::string_view members) {
    return R"({"downloads":{"client":{)" + std::string(members) +
           R"(}},"assetIndex":{"id":"5","url":"u"}})";
  };
  // The cases show two readings. A client sha1 that is null or not a string becomes no digest,
  // while a library or native sha1 that is null or not a string becomes the empty text. A url that
  // is not a string becomes empty in both.
  struct Case {
    const char* name;
    std::string json;
    // url and sha1 of the client target, then of the one library or native target.
    std::string client_url;
    std::optional<std::string> client_sha1;
    std::string url;
    std::optional<std::string> sha1;
  } cases[] = {
      {"client url null", client(R"("url":null,"sha1":"c1")"), "", "c1", "", ""},
      {"client sha1 null: no check", client(R"("url":"u","sha1":null)"), "u", std::nullopt, "", ""},
      {"client sha1 a number: no check", client(R"("url":"u","sha1":5)"), "u", std::nullopt, "",
       ""},
      {"library url and sha1 null",
       with_libraries(
           R"({"name":"a:b:1","downloads":{"artifact":{"path":"a/b.jar","url":null,"sha1":null}}})"),
       "http://h/client.jar", std::nullopt, "", ""},
      {"library url and sha1 not strings",
       with_libraries(
           R"({"name":"a:b:1","downloads":{"artifact":{"path":"a/b.jar","url":7,"sha1":[]}}})"),
       "http://h/client.jar", std::nullopt, "", ""},
      {"native artifact sha1 null",
       with_libraries(R"({"name":"a:b:1:natives-windows","downloads":{"artifact":)"
                      R"({"path":"a/n.jar","url":"http://h/n","sha1":null}}})"),
       "http://h/client.jar", std::nullopt, "http://h/n", ""},
      {"natives classifier url and sha1 null",
       with_libraries(R"({"name":"a:b:1","downloads":{"classifiers":{"natives-windows":)"
                      R"({"path":"a/n.jar","url":null,"sha1":null}}}})"),
       "http://h/client.jar", std::nullopt, "", ""},
  };
  // Library and native targets are joined into one list, since each case with libraries should
  // yield exactly one target of either kind.
  for (const auto& c : cases) {
    auto out = parse_version_downloads(parse(c.json), "1.20.1", windows_natives_profile());
    ASSERT_TRUE(out.ok()) << c.name << ": " << out.error();
    EXPECT_EQ(out->client_target.url, c.client_url) << c.name;
    EXPECT_EQ(out->client_target.sha1, c.client_sha1) << c.name;
    std::vector<DownloadTarget> targets = out->library_targets;
    targets.insert(targets.end(), out->native_targets.begin(), out->native_targets.end());
    // Cases built without with_libraries have no libraries member, so the expected target url and
    // sha1 are unused for them.
    if (c.json.find("\"libraries\"") == std::string::npos) {
      EXPECT_TRUE(targets.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(targets.size(), 1u) << c.name;
    EXPECT_EQ(targets[0].url, c.url) << c.name;
    EXPECT_EQ(targets[0].sha1, c.sha1) << c.name;
  }
}

// Each case fails on the first missing piece, and the client is checked before the asset index.
// That is why cases with no assetIndex still report a client problem. Client and index messages
// name the version, and download messages name the library.
TEST(ParseVersionDownloads, FailureTexts) {
  struct Case {
    const char* name;
    std::string json;
    std::string error;
  } cases[] = {
      {"no client", R"({"downloads":{},"assetIndex":{"id":"5","url":"u"}})",
       "Minecraft 1.20.1 client download is missing"},
      {"client without url", R"({"downloads":{"client":{"sha1":"s"}}})",
       "Minecraft 1.20.1 client download has no url"},
      {"client without sha1", R"({"downloads":{"client":{"url":"u"}}})",
       "Minecraft 1.20.1 client download has no sha1"},
      {"no asset index", R"({"downloads":{"client":{"url":"u","sha1":null}}})",
       "Minecraft 1.20.1 asset index is missing"},
      {"no index id",
       R"({"downloads":{"client":{"url":"u","sha1":null}},"assetIndex":{"url":"u"}})",
       "Asset index id is missing"},
      {"no index url",
       R"({"downloads":{"client":{"url":"u","sha1":null}},"assetIndex":{"id":"5"}})",
       "Asset index url is missing"},
      {"index id with a folder",
       R"({"downloads":{"client":{"url":"u","sha1":null}},"assetIndex":{"id":"../5","url":"u"}})",
       "Asset index id \"../5\" is not a plain file name."},
      {"library without sha1",
       with_libraries(R"({"name":"e:e:1","downloads":{"artifact":{"path":"e.jar","url":"u"}}})"),
       "Library e:e:1 has a download without a sha1 in the version metadata"},
      {"library without url",
       with_libraries(R"({"name":"e:e:1","downloads":{"artifact":{"path":"e.jar","sha1":"s"}}})"),
       "Library e:e:1 has a download without a path or url in the version metadata"},
      {"native artifact without sha1",
       with_libraries(R"({"name":"e:e:1:natives-windows","downloads":{"artifact":)"
                      R"({"path":"e.jar","url":"u"}}})"),
       "Library e:e:1:natives-windows has a download without a sha1 in the version metadata"},
      {"natives classifier without sha1",
       with_libraries(R"({"name":"e:e:1","downloads":{"classifiers":{"natives-windows":)"
                      R"({"path":"e.jar","url":"u"}}}})"),
       "Library e:e:1 has a natives download without a sha1 in the version metadata"},
      {"library naming a folder", with_libraries(artifact("e:e:1", "org/e/")),
       "Library path \"org/e/\" names no file."},
      {"library escaping", with_libraries(artifact("e:e:1", "../../evil.jar")),
       "Library path \"../../evil.jar\" leaves the libraries folder."},
      {"absolute library", with_libraries(artifact("e:e:1", "/etc/evil.jar")),
       "Library path \"/etc/evil.jar\" leaves the libraries folder."},
      {"native without a file name",
       with_libraries(artifact("e:e:1:natives-windows", "org/lwjgl/..")),
       "Native library e:e:1:natives-windows names no plain jar file: \"org/lwjgl/..\""},
  };
  // In the path cases, a trailing slash names no file, and a leading .. or an absolute path leaves
  // the libraries folder. For natives, a path whose last part is .. has no plain jar name.
  for (const auto& c : cases) {
    auto out = parse_version_downloads(parse(c.json), "1.20.1", windows_natives_profile());
    ASSERT_FALSE(out.ok()) << c.name;
    EXPECT_EQ(out.error(), c.error) << c.name;
  }
}

TEST(FetchVersionJson, TakesTheFirstManifestEntry) {
  fakes::FakeServer server;
  // The first 1.20.1 entry has a number for url, and the later 1.20.1 entry with a string url is
  // not used, so only the first match for an id counts.
  server.on("GET", "/mc/game/version_manifest_v2.json",
            fakes::Reply::json(200, R"({"versions":[{"id":"1.20.1","url":5},)"
                                    R"({"id":"1.20.1","url":"x"},)"
                                    R"({"id":"1.20.2","url":")" +
                                        server.base() +
                                        R"(/v/1.20.2.json"},)"
                                        R"({"id":"html","url":")" +
                                        server.base() + R"(/v/html"}]})"));
  server.on("GET", "/v/1.20.2.json", fakes::Reply::json(404, R"({"id":"1.20.2"})"));
  server.on("GET", "/v/html", fakes::Reply::text(200, "<html>"));
  net::Endpoints endpoints;
  endpoints.version_metadata_base = server.base();
  const auto settings = net::install_client;

  EXPECT_EQ(fetch_version_json(endpoints, settings, "1.20.1").error(), "Version 1.20.1 not found");
  EXPECT_EQ(fetch_version_json(endpoints, settings, "1.19").error(), "Version 1.19 not found");
  // A 200 reply whose body is not JSON fails with the shared decode error text.
  EXPECT_EQ(fetch_version_json(endpoints, settings, "html").error(), net::kDecodeError);
  // The metadata reply has status 404, yet its JSON body is returned, so the status does not
  // decide success here.
  auto found = fetch_version_json(endpoints, settings, "1.20.2");
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(*found, parse(R"({"id":"1.20.2"})"));
  // The metadata request carries the user agent from the install client settings.
  EXPECT_EQ(server.requests("/v/1.20.2.json")[0].header("user-agent"), "Vekso-Launcher/0.1.2");
}

}  // namespace
}  // namespace vesko::mojang
