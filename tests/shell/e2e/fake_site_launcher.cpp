// The launcher as built, talking to a fake of the network's web site on
// loopback instead of the real one: the account service signs the fake
// account in, the catalogue lists a few packs and each pack has one news item.
// The window test and the idle benchmark use it to reach the home screen
// without the internet.
//
//   vesko_fake_site_launcher [--signed-in] [--packs N]
//                            [--site-unreachable | --session-refused | --session-page CODE]
//
// --signed-in stores the fake account's session (plain token, as an older
// launcher kept it) before start, so the launcher opens on the home screen.
// --site-unreachable points the launcher at two loopback ports that refuse
// every connection (the site is down); --session-refused lets the site
// answer the session refresh with 401 "Session expired."; --session-page lets
// it answer the session refresh with an HTML page and the status CODE (a site
// under maintenance, or a proxy in front of it that cannot reach the site).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/launcher_version.hpp"
#include "fakes/fake_site.hpp"
#include "lib.hpp"
#include "platform/environment.hpp"
#include "platform/folders.hpp"
#include "shell/private_files.hpp"

namespace {

using vesko::fakes::FakeAccount;
using vesko::fakes::FakeSitePair;
using vesko::fakes::RefusedPort;
using vesko::fakes::Reply;
using vesko::fakes::SiteRoute;

constexpr const char* kPackNames[] = {"Vesko Fabric",  "Vesko Forge",  "Skyblock Classic",
                                      "Tech Frontier", "Magic Realms", "Vanilla Plus"};

// An HTML page with status `code`: a proxy's own page for 502, else the
// site's maintenance notice.
Reply session_page(int code) {
  Reply page = Reply::empty(code).with_header("Content-Type", "text/html; charset=utf-8");
  page.body = code == 502 ? "<html><head><title>502 Bad Gateway</title></head><body><center>"
                            "<h1>502 Bad Gateway</h1></center><hr><center>nginx</center></body>"
                            "</html>"
                          : "<!DOCTYPE html><html><head><title>Maintenance</title></head>"
                            "<body><h1>We'll be back soon</h1></body></html>";
  return page;
}

std::string pack_json(int index) {
  const std::string id = "pack-" + std::to_string(index + 1);
  const std::string name = index < 6 ? kPackNames[index] : "Pack " + std::to_string(index + 1);
  return R"({"id":")" + id + R"(","name":")" + name +
         R"(","version":"2.4.0","minecraftVersion":"1.20.1","loader":"fabric",)"
         R"("loaderVersion":"0.15.11","modCount":186,"totalSizeBytes":1825361100,)"
         R"("description":"The network's own pack.","iconUrl":null,)"
         R"("archiveUrl":"http://127.0.0.1:9/none.zip"})";
}

std::string manifest_json(int packs) {
  std::string out =
      R"({"launcherVersion":")" + std::string(vesko::kLauncherVersion) + R"(","packs":[)";
  for (int i = 0; i < packs; ++i) out += (i ? "," : "") + pack_json(i);
  return out + "]}";
}

std::string news_json() {
  return R"({"items":[{"id":"n1","slug":"season-4","url":"/news/season-4",)"
         R"("title":"Season 4 is live","description":"New biomes, a rebuilt spawn and weekly )"
         R"(events on every server of the network.","date":"2026-12-14","category":"Release"}]})";
}

bool store_session() {
  auto roaming =
      vesko::platform::roaming_app_data_dir(vesko::platform::ProcessEnvironment::instance());
  if (!roaming) return false;
  const std::filesystem::path folder = *roaming / "com.quorrel.vesko-launcher";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string record = std::string(R"({"session":{"user":{"id":"u-1","username":")") +
                             std::string(FakeAccount::kNickname) + R"("},"token":")" +
                             std::string(FakeAccount::kToken) + "\"}}";
  return vesko::shell::write_private_file(folder / ".auth.dat", record).ok();
}

}  // namespace

int main(int argc, char** argv) {
  bool signed_in = false;
  bool unreachable = false;
  bool session_refused = false;
  int page_status = 0;
  int packs = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--signed-in") {
      signed_in = true;
    } else if (arg == "--packs" && i + 1 < argc) {
      packs = std::atoi(argv[++i]);
    } else if (arg == "--site-unreachable") {
      unreachable = true;
    } else if (arg == "--session-refused") {
      session_refused = true;
    } else if (arg == "--session-page" && i + 1 < argc) {
      page_status = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--signed-in] [--packs N]"
                   " [--site-unreachable | --session-refused | --session-page CODE]\n",
                   argv[0]);
      return 2;
    }
  }
  if (signed_in && !store_session()) {
    std::fprintf(stderr, "could not store the session\n");
    return 1;
  }
  static FakeSitePair sites;
  for (auto* site : {&sites.www, &sites.bare}) {
    site->script(SiteRoute::manifest, Reply::json(200, manifest_json(packs)));
    site->script(SiteRoute::news, Reply::json(200, news_json()));
    if (session_refused) {
      site->script(SiteRoute::session, Reply::json(401, R"({"error":"Session expired."})"));
    }
    if (page_status != 0) site->script(SiteRoute::session, session_page(page_status));
  }
  if (unreachable) {
    static RefusedPort www, bare;
    vesko::run_against(vesko::fakes::site_endpoints(www.base(), bare.base()), nullptr);
  }
  vesko::run_against(sites.endpoints(), nullptr);
}
