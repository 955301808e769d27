/*
 * Exercises the catalogue calls against a pair of fake sites, www and bare, that serve scripted
 * replies. The Catalogue fixture points XDG_DATA_HOME in a map environment at a temporary folder,
 * and it builds CatalogueServices from the two sites with a short total timeout. Tests script the
 * manifest or news route, then call fetch_packs_manifest, get_modpacks, check_updates or
 * get_launcher_news. They compare the returned JSON text or error message, along with the requests
 * each site received, to show when a call falls back from www to bare.
 */
#include "commands/downloader/catalogue.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_site.hpp"
#include "support/temp_dir.hpp"

namespace vesko::downloader {
namespace {

namespace fs = std::filesystem;
using fakes::Reply;
using fakes::SiteRoute;

// Builds one catalogue pack. The text always opens with the 7 characters {"id":", which the update
// test relies on to cut the id back out. archiveSha1 is added only when sha1 is given.
std::string pack_json(const std::string& id, const std::string& version,
                      std::optional<std::string> sha1 = std::nullopt) {
  return R"({"id":")" + id + R"(","name":"Pack )" + id + R"(","version":")" + version +
         R"(","minecraftVersion":"1.20.1","loader":"fabric","loaderVersion":"0.15.0",)"
         R"("modCount":3,"totalSizeBytes":1024,"description":"d","archiveUrl":"https://x/a.zip")" +
         (sha1 ? R"(,"archiveSha1":")" + *sha1 + "\"" : std::string()) + "}";
}

// The launcher's own version as the catalogue states it.
const std::string kCurrent = std::string(kLauncherVersion);
// Ends in a comma so manifest_json can place the packs array right after it; passing other text
// changes or drops the launcher fields.
const std::string kCurrentFields = R"("launcherVersion":")" + kCurrent + R"(",)";

std::string manifest_json(const std::vector<std::string>& packs,
                          const std::string& launcher_fields = kCurrentFields) {
  std::string out = std::string("{") + launcher_fields + R"("packs":[)";
  // Joins the packs with commas, with none before the first.
  for (std::size_t i = 0; i < packs.size(); ++i) out += (i ? "," : "") + packs[i];
  return out + "]}";
}

class Catalogue : public ::testing::Test {
 protected:
  // The default install root used by the update tests lies under this data folder.
  Catalogue() { env_.set("XDG_DATA_HOME", (dir_ / "data").string()); }

  CatalogueServices services(std::optional<std::string> www = std::nullopt,
                             std::optional<std::string> bare = std::nullopt) const {
    net::ClientSettings quick = net::catalogue_client;
    // Shorter than the 3000 ms stall in the manifest test, so a stalled body fails quickly.
    quick.total_timeout = std::chrono::milliseconds(600);
    return {
        fakes::site_endpoints(www.value_or(sites_.www.base()), bare.value_or(sites_.bare.base())),
        quick};
  }
  std::string manifest_url(const std::string& base) const {
    return base + "/launcher/packs/manifest.json";
  }

  fakes::FakeSitePair sites_;
  testing::TempDir dir_;
  platform::MapEnvironment env_;
};

TEST_F(Catalogue, ManifestAddressesAndTheirTexts) {
  // Two separate refused ports let the both-refused row show that its error names the second, bare
  // address.
  fakes::RefusedPort refused;
  fakes::RefusedPort refused2;
  Reply stalled = Reply::json(200, manifest_json({}));
  // Sends the first 3 bytes, then stalls for 3000 ms, well past the 600 ms total timeout.
  stalled.cut_after = 3;
  stalled.stall_after_cut = std::chrono::milliseconds(3000);
  const std::string www = sites_.www.base();
  const std::string bare = sites_.bare.base();
  struct Case {
    const char* name;
    std::optional<std::string> www_base;
    std::optional<std::string> bare_base;
    std::optional<Reply> www_reply;
    std::optional<Reply> bare_reply;
    std::string text;  // "" for success
    // Whether the bare fake site saw a manifest request. It is false in the both-refused row
    // because bare is then a refused port rather than the fake site.
    bool bare_asked;
  } cases[] = {
      {"www refused, bare answers",
       refused.base(),
       {},
       {},
       Reply::json(200, manifest_json({})),
       "",
       true},
      {"www 404, bare answers",
       {},
       {},
       Reply::text(404, "no"),
       Reply::json(200, manifest_json({})),
       "",
       true},
      {"www not json",
       {},
       {},
       Reply::text(200, "not json"),
       Reply::json(200, manifest_json({})),
       "Could not parse modpack manifest from " + manifest_url(www) +
           ": error decoding response body",
       false},
      {"www invalid manifest",
       {},
       {},
       Reply::json(200, R"({"launcherVersion":"1"})"),
       {},
       "Could not parse modpack manifest from " + manifest_url(www) +
           ": error decoding response body",
       false},
      {"body stalls",
       {},
       {},
       stalled,
       Reply::json(200, manifest_json({})),
       "Could not parse modpack manifest from " + manifest_url(www) +
           ": request or response body error",
       false},
      {"both 503",
       {},
       {},
       Reply::text(503, "down"),
       Reply::text(503, "down"),
       "Modpack manifest is unavailable at " + manifest_url(bare) +
           ": HTTP 503 Service Unavailable",
       true},
      {"both refused",
       refused.base(),
       refused2.base(),
       {},
       {},
       "Could not fetch modpack manifest from " + manifest_url(refused2.base()) +
           ": error sending request for url (" + manifest_url(refused2.base()) + ")",
       false},
  };
  // A refused connection or an error status at www moves on to bare. A www reply that cannot be
  // parsed, or that stalls, is reported at once with www's address. When both sites fail, the
  // error names bare's address.
  for (auto& c : cases) {
    // Request logs are cleared for each row so the count below covers only that row.
    sites_.www.server().clear_requests();
    sites_.bare.server().clear_requests();
    if (c.www_reply) sites_.www.script(SiteRoute::manifest, *c.www_reply);
    if (c.bare_reply) sites_.bare.script(SiteRoute::manifest, *c.bare_reply);
    auto manifest = fetch_packs_manifest(services(c.www_base, c.bare_base));
    // An empty text stands for success, so a single comparison covers both outcomes.
    EXPECT_EQ(manifest.ok() ? "" : manifest.error(), c.text) << c.name;
    EXPECT_EQ(sites_.bare.requests(SiteRoute::manifest).size(), c.bare_asked ? 1u : 0u) << c.name;
  }
}

TEST_F(Catalogue, ModpacksAreThePacksInCatalogueOrder) {
  sites_.www.script(SiteRoute::manifest,
                    Reply::json(200, manifest_json({pack_json("b", "2"), pack_json("a", "1")})));
  auto reply = get_modpacks(services());
  ASSERT_TRUE(reply.ok()) << reply.error();
  // The reply is a JSON array starting with b, so the catalogue order is kept rather than sorting
  // by id.
  EXPECT_EQ(
      reply->rfind(R"([{"id":"b","name":"Pack b","version":"2","minecraftVersion":"1.20.1",)", 0),
      0u)
      << *reply;
  // A pack without archiveSha1 is still output with that field and archiveType, both as null.
  EXPECT_NE(reply->find(R"("archiveSha1":null,"archiveType":null)"), std::string::npos);
  EXPECT_NE(reply->find(R"(},{"id":"a")"), std::string::npos);
  // Only the packs are returned; the manifest's launcher fields are not.
  EXPECT_EQ(reply->find("launcherVersion"), std::string::npos);
  EXPECT_EQ(sites_.www.requests(SiteRoute::manifest)[0].header("user-agent"),
            "VeskoNetwork-Launcher/0.1.2");

  sites_.www.script(SiteRoute::manifest, Reply::json(200, manifest_json({})));
  EXPECT_EQ(*get_modpacks(services()), "[]");
}

TEST_F(Catalogue, UpdateCheckSortsPacksByWhatIsInstalled) {
  // A marker value rather than JSON text: it asks for a folder where pack.json should be.
  const std::string kFolder = "<folder>";
  const std::string sha = "0123456789abcdef0123456789abcdef01234567";
  std::string upper = sha;
  // The same hash in upper case; the row expects it to count as different from the catalogue's
  // hash.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    const char* id;
    std::string catalogue;
    std::optional<std::string> local;  // nullopt: no pack.json; kFolder: a folder of that name
    const char* list;                  // "new", "updated" or "" (up to date)
  } cases[] = {
      {"missing", pack_json("missing", "1"), std::nullopt, "new"},
      {"cut", pack_json("cut", "1"), R"({"version":"1",)", "new"},
      {"folder", pack_json("folder", "1"), kFolder, "new"},
      {"array", pack_json("array", "1"), R"(["1"])", "updated"},
      {"string", pack_json("string", "1"), R"("1")", "updated"},
      {"same", pack_json("same", "1"), R"( {"version":"1","other":true} )", ""},
      {"older", pack_json("older", "2"), R"({"version":"1"})", "updated"},
      {"number version", pack_json("numver", "1"), R"({"version":1})", "updated"},
      {"sha1 matches", pack_json("shaok", "1", sha),
       R"({"version":"1","archiveSha1":")" + sha + "\"}", ""},
      {"sha1 missing locally", pack_json("shamissing", "1", sha), R"({"version":"1"})", "updated"},
      {"sha1 other case", pack_json("shacase", "1", sha),
       R"({"version":"1","archiveSha1":")" + upper + "\"}", "updated"},
      {"no catalogue sha1", pack_json("nosha", "1"), R"({"version":"1","archiveSha1":"zz"})", ""},
  };
  const fs::path root = dir_ / "root";
  std::vector<std::string> packs;
  std::string expect_new, expect_updated;
  // A missing, truncated or folder pack.json makes a pack new. A pack.json that parses but is not
  // an object, has a numeric version, or holds another version makes it updated. The catalogue
  // hash must match the local one exactly, and it is ignored when the catalogue gives none.
  for (const auto& c : cases) {
    packs.push_back(c.catalogue);
    // The id runs from index 7 to the next quote; for {"id":"missing" that quote sits at 14,
    // giving substr(7, 7).
    const std::string id = c.catalogue.substr(7, c.catalogue.find('"', 7) - 7);  // "id" value
    if (c.local == kFolder) {
      fs::create_directories(root / id / "pack.json");
    } else if (c.local) {
      testing::write_file(root / id / "pack.json", *c.local);
    }
    // Up-to-date rows select expect_updated but add nothing to it.
    std::string& list = std::string(c.list) == "new" ? expect_new : expect_updated;
    // Builds each expected array body in catalogue order, for example "missing","cut".
    if (std::string(c.list) != "") list += (list.empty() ? "\"" : ",\"") + id + "\"";
  }
  packs.push_back(pack_json("missing", "1"));  // listed twice: examined twice
  expect_new += ",\"missing\"";
  sites_.www.script(
      SiteRoute::manifest,
      Reply::json(200,
                  manifest_json(packs, kCurrentFields + R"("launcherDownloadUrl":"https://u",)")));
  // The expected tail shows launcherUpdateAvailable false for the current version,
  // launcherDownloadUrl passed through, and launcherDownloadSha1 null because the manifest gives
  // none.
  auto reply = check_updates(services(), env_, root.string());
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_NE(
      reply->find(R"(],"updatedPackIds":[)" + expect_updated + R"(],"newPackIds":[)" + expect_new +
                  R"(],"launcherUpdateAvailable":false,"latestLauncherVersion":")" + kCurrent +
                  R"(","launcherDownloadUrl":"https://u","launcherDownloadSha1":null})"),
      std::string::npos)
      << *reply;
}

TEST_F(Catalogue, UpdateCheckInstallRootAndLauncherVersion) {
  // The default root: instances under vekso-launcher inside the XDG data folder that the fixture
  // sets.
  testing::write_file(dir_ / "data/vekso-launcher/instances/a/pack.json", R"({"version":"1"})");
  // A folder whose name begins with a blank, used to show that the given root is taken without
  // trimming its start.
  testing::write_file(dir_ / " lead/a/pack.json", R"({"version":"1"})");
  struct Case {
    const char* name;
    std::optional<std::string> root;
    std::string launcher_fields;
    std::string tail;
  } cases[] = {
      {"blank root, same version", " \t", kCurrentFields,
       R"("newPackIds":[],"launcherUpdateAvailable":false,"latestLauncherVersion":")" + kCurrent +
           R"(",)"},
      {"null root, trailing blank", std::nullopt, R"("launcherVersion":")" + kCurrent + R"( ",)",
       R"("newPackIds":[],"launcherUpdateAvailable":true,"latestLauncherVersion":")" + kCurrent +
           R"( ",)"},
      {"leading blank kept, older launcher", (dir_.path() / " lead").string(),
       R"("launcherVersion":"0.1.17",)",
       R"("newPackIds":[],"launcherUpdateAvailable":true,"latestLauncherVersion":"0.1.17",)"},
      {"root elsewhere, no launcher version", (dir_.path() / "lead").string(), "",
       R"("newPackIds":["a"],"launcherUpdateAvailable":false,"latestLauncherVersion":null,)"},
  };
  // A root of only blanks behaves like no root, so the default root finds a. A catalogue version
  // that differs, even only by a trailing blank, is reported as given with an update available. No
  // launcher field gives null and no update. A root that lacks a makes it new.
  for (const auto& c : cases) {
    sites_.www.script(SiteRoute::manifest,
                      Reply::json(200, manifest_json({pack_json("a", "1")}, c.launcher_fields)));
    auto reply = check_updates(services(), env_, c.root);
    ASSERT_TRUE(reply.ok()) << c.name << ": " << reply.error();
    EXPECT_NE(reply->find(c.tail), std::string::npos) << c.name << ": " << *reply;
  }
}

TEST_F(Catalogue, UpdateCheckFailures) {
  sites_.www.script(SiteRoute::manifest, Reply::json(200, manifest_json({})));
  // An empty environment cannot find the data folder, and the call fails even though an explicit
  // root is given.
  EXPECT_EQ(check_updates(services(), platform::MapEnvironment(), std::string("/root")).error(),
            "Could not find system data directory");
  // The full reply for an empty catalogue: every list is empty, and both download fields are null.
  EXPECT_EQ(*check_updates(services(), env_, std::nullopt),
            R"({"packs":[],"updatedPackIds":[],"newPackIds":[],"launcherUpdateAvailable":false,)"
            R"("latestLauncherVersion":")" +
                kCurrent + R"(","launcherDownloadUrl":null,)" + R"("launcherDownloadSha1":null})");
  // When both sites answer 503, check_updates returns the manifest error unchanged.
  sites_.www.script(SiteRoute::manifest, Reply::text(503, ""));
  sites_.bare.script(SiteRoute::manifest, Reply::text(503, ""));
  EXPECT_EQ(check_updates(services(), env_, std::nullopt).error(),
            "Modpack manifest is unavailable at " + manifest_url(sites_.bare.base()) +
                ": HTTP 503 Service Unavailable");
}

TEST_F(Catalogue, NewsQueryCarriesThePackIdWhenGiven) {
  const std::string items =
      R"({"items":[{"id":"1","slug":"s","url":"u","title":"t","description":"d",)"
      R"("date":"2024-01-01","category":"c","extra":1}]})";
  sites_.www.script(SiteRoute::news, Reply::json(200, items));
  // A pack id of only blanks adds no packId to the request. In the output, the item's unknown
  // field extra is dropped and its missing packId comes out as null.
  auto reply = get_launcher_news(services(), std::string("  "));
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, R"([{"id":"1","slug":"s","url":"u","title":"t","description":"d",)"
                    R"("date":"2024-01-01","category":"c","packId":null}])");
  // The leading blank is kept and encoded as %20, and &, / and the two UTF-8 bytes of é are
  // percent-encoded as well.
  ASSERT_TRUE(get_launcher_news(services(), std::string(" a b&c/é")).ok());
  ASSERT_TRUE(get_launcher_news(services(), std::nullopt).ok());
  auto asked = sites_.www.requests(SiteRoute::news);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].target, "/api/launcher/news?take=4");
  EXPECT_EQ(asked[1].target, "/api/launcher/news?take=4&packId=%20a%20b%26c%2F%C3%A9");
  EXPECT_EQ(asked[2].target, "/api/launcher/news?take=4");
  EXPECT_EQ(asked[0].header("user-agent"), "VeskoNetwork-Launcher/0.1.2");
}

TEST_F(Catalogue, NewsFailures) {
  fakes::RefusedPort refused;
  const std::string news_url = refused.base() + "/api/launcher/news?take=4";
  // www answers 500 and bare is a refused port, so the error that comes back is bare's network
  // error.
  sites_.www.script(SiteRoute::news, Reply::text(500, "boom"));
  EXPECT_EQ(get_launcher_news(services({}, refused.base()), std::nullopt).error(),
            "Could not fetch launcher news: error sending request for url (" + news_url + ")");
  // With www still answering 500, the bare fake site's 502 is the status that gets reported.
  sites_.bare.script(SiteRoute::news, Reply::text(502, ""));
  EXPECT_EQ(get_launcher_news(services(), std::nullopt).error(),
            "Launcher news returned HTTP 502 Bad Gateway");
  // An item that lacks its fields is a parse error, and no fallback to bare follows.
  sites_.www.script(SiteRoute::news, Reply::json(200, R"({"items":[{"id":"1"}]})"));
  // Cleared so the check below counts only this call's requests.
  sites_.bare.server().clear_requests();
  EXPECT_EQ(get_launcher_news(services(), std::nullopt).error(),
            "Could not parse launcher news: error decoding response body");
  EXPECT_TRUE(sites_.bare.requests(SiteRoute::news).empty());
}

TEST_F(Catalogue, CheckUpdatesRefusesAPackIdThatIsNoPlainName) {
  const fs::path root = dir_ / "root";
  testing::write_file(dir_ / "pack.json", R"({"version":"1"})");  // what "../pack.json" would read
  // Ids containing a slash, a parent step or a drive prefix are refused with the id quoted, even
  // though a pack.json waits one level up.
  for (const char* id : {"..", "../x", "a/b", "C:"}) {
    sites_.www.script(SiteRoute::manifest, Reply::json(200, manifest_json({pack_json(id, "1")})));
    EXPECT_EQ(check_updates(services(), env_, root.string()).error(),
              "Pack id \"" + std::string(id) + "\" is not a plain file name.");
  }
}

}  // namespace
}  // namespace vesko::downloader
