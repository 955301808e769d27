// launch_game end to end: a prepared instance as the pack install leaves it,
// started with this machine's Java 17 and the fake game (tests/fakes/fake_game),
// or with a recording stand-in for java.
#include "commands/launcher/launch_game.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "commands/launcher/launch_log.hpp"
#include "fakes/fake_site.hpp"
#include "ipc/auth_bridge.hpp"
#include "support/file_size_limit.hpp"
#include "support/temp_dir.hpp"

namespace vesko::launcher {
namespace {

namespace fs = std::filesystem;
using fakes::FakeAccount;
using fakes::FakeSitePair;
using fakes::Reply;
using fakes::SiteRoute;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

#ifdef VESKO_FAKE_GAME_JAR
// Path of the built fake game jar when the build defines one. When it is empty, make_instance
// writes an empty jar and RealGameTest skips.
constexpr const char* kFakeGameJar = VESKO_FAKE_GAME_JAR;
#else
constexpr const char* kFakeGameJar = "";
#endif
// Fixed Java path. RealGameTest needs it to exist, and the tests with the recording script
// overwrite request_.java_path.
constexpr const char* kJava = "/usr/bin/java";

// Values written to fake-game.properties under the keys exitCode, liveMillis, burstLines,
// invalidLine and joinNickname. The nickname key is left out when it is empty.
struct GameConfig {
  int exit_code = 0;
  int live_ms = 0;
  int burst_lines = 0;
  bool invalid_line = false;
  std::string join_nickname;
};

// An instance as the pack install leaves it: pack.json, the game version's
// profile, the game jar as a library, one mod; plus the fake game's settings.
void make_instance(const fs::path& dir, std::string_view loader, const GameConfig& game) {
  // The loader is spliced in as given, so tests can vary its letter case. assetIndexId "5" is what
  // --assetIndex must carry.
  std::string pack = R"({"minecraftVersion":"1.20.1","loader":")" + std::string(loader) +
                     R"(","loaderVersion":"47.2.0","assetIndexId":"5","id":"pack"})";
  write_file(dir / "pack.json", pack);
  // Both profiles list fake:game:1, whose jar is placed at libraries/fake/game/1/game-1.jar. The
  // vanilla profile also lists a natives library whose jar is never written.
  write_file(dir / "versions/1.20.1/1.20.1.json",
             R"({"id":"1.20.1","libraries":[{"name":"fake:game:1"},)"
             R"({"name":"org.lwjgl:lwjgl:3.3.1:natives-windows"}]})");
  write_file(dir / "versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json",
             R"({"mainClass":"fake.forge.GameMain","libraries":[{"name":"fake:game:1"}],)"
             R"("arguments":{"jvm":["-Dforge.libs=${library_directory}"],)"
             R"("game":["--launchTarget","forgeclient"]}})");
  // The real fake game is copied only when built. Otherwise an empty file gives the library entry
  // a file to point at.
  if (*kFakeGameJar) {
    fs::create_directories(dir / "libraries/fake/game/1");
    fs::copy_file(kFakeGameJar, dir / "libraries/fake/game/1/game-1.jar");
  } else {
    write_file(dir / "libraries/fake/game/1/game-1.jar", "");
  }
  // The launch refuses a mods folder without any .jar, so one mod is always written.
  write_file(dir / "mods/skin-loader.jar", "not really a jar");
  std::string props = "exitCode=" + std::to_string(game.exit_code) +
                      "\nliveMillis=" + std::to_string(game.live_ms) +
                      "\nburstLines=" + std::to_string(game.burst_lines) +
                      "\ninvalidLine=" + (game.invalid_line ? "true" : "false") + "\n";
  if (!game.join_nickname.empty()) props += "joinNickname=" + game.join_nickname + "\n";
  write_file(dir / "fake-game.properties", props);
}

// A java that records its process id in java.pid and its arguments (and the
// argument file's mode and lines) in java-args.txt in its working directory,
// then sleeps and exits.
fs::path make_stand_in(const fs::path& dir, double sleep_s, int exit_code) {
  // The script writes java.pid and java-args.txt into $PWD, so they land in whatever working
  // folder the launcher gives the child. For an argument starting with '@' it also records the
  // named file's octal mode and each of its lines prefixed "argfile ". That is how tests see the
  // argument file's contents after it has been deleted.
  const fs::path script = dir / "stand-in-java";
  write_file(script,
             "#!/bin/sh\n"
             "out=\"$PWD/java-args.txt\"\n"
             "echo $$ > \"$PWD/java.pid\"\n"
             ": > \"$out\"\n"
             "for a in \"$@\"; do\n"
             "  printf '%s\\n' \"$a\" >> \"$out\"\n"
             "  case \"$a\" in @*) f=\"${a#@}\"\n"
             "    printf 'argfile-mode %s\\n' \"$(stat -c %a \"$f\")\" >> \"$out\"\n"
             "    sed 's/^/argfile /' \"$f\" >> \"$out\";; esac\n"
             "done\n"
             "echo stand-in out\n"
             "echo stand-in err >&2\n"
             "sleep " +
                 std::to_string(sleep_s) + "\nexit " + std::to_string(exit_code) + "\n",
             true);
  return script;
}

// Splits on '\n'. A trailing newline adds no empty last element, an empty text gives none, and
// "a\n\nb" gives "a", "", "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

template <class Pred>
bool wait_until(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return pred();
}

// Counts events with this name. The early-exit tests use it to show that no minecraft-exit event
// followed.
std::size_t count_events(const RecordingEventSink& sink, std::string_view name) {
  std::size_t n = 0;
  for (const auto& e : sink.events()) n += e.name == name;
  return n;
}

bool has_message(const RecordingEventSink& sink, std::string_view message) {
  // Compares the whole JSON payload as text, so the message must contain nothing that JSON would
  // escape.
  const std::string payload = R"({"message":")" + std::string(message) + "\"}";
  for (const auto& e : sink.events()) {
    if (e.name == "minecraft-log" && e.payload_json == payload) return true;
  }
  return false;
}

// Collects each minecraft-log message in recorded order. It dereferences without checks, so every
// such payload must be an object with a string message.
std::vector<std::string> log_messages(const RecordingEventSink& sink) {
  std::vector<std::string> out;
  for (const auto& e : sink.events()) {
    if (e.name != "minecraft-log") continue;
    auto v = formats::parse_value(e.payload_json);
    out.push_back(*v->find("message")->get_if<std::string>());
  }
  return out;
}

// Each test gets a fresh instance folder, fake sites and event sink. The context and request are
// filled in SetUp before any test body changes them.
class LaunchGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The www site answers playtime reports with 500 and the bare site with 200. The tests read
    // accepted reports from the bare site, and the real-game test expects one request on each.
    sites_.www.script(SiteRoute::playtime, Reply::empty(500));
    sites_.bare.script(SiteRoute::playtime, Reply::empty(200));
    // Port and nonce the arguments must carry. RealGameTest replaces them with the running
    // bridge's own.
    context_.ipc = {45678, "0123456789abcdef0123456789abcdef"};
    context_.events = events_;
    context_.endpoints = sites_.endpoints();
    request_.username = std::string(FakeAccount::kNickname);
    request_.token = std::string(FakeAccount::kToken);
    request_.instance_dir = instance_.path().string();
    request_.java_path = kJava;
  }

  // The launcher's log for this instance. Error texts end with its path.
  fs::path log() const { return launch_log_path(instance_.path()); }

  FakeSitePair sites_;
  TempDir instance_;
  // Held by shared_ptr because the context shares the sink with session tasks that can outlive
  // launch_game.
  std::shared_ptr<RecordingEventSink> events_ = std::make_shared<RecordingEventSink>();
  LaunchContext context_;
  LaunchRequest request_;
};

// --- the recording stand-in for java -----------------------------------------

TEST_F(LaunchGameTest, StandInSeesTheArgumentsWithTheBridgeInAPrivateFile) {
  // Exit code 1 with no sleep ends inside the early-exit window, so launch_game fails with the
  // crash text. The recorded arguments show the full command.
  make_instance(instance_.path(), "Fabric", {});
  request_.java_path = make_stand_in(instance_.path(), 0, 1).string();
  Status s = launch_game(request_, context_);
  EXPECT_EQ(s.error(), "Minecraft crashed or closed (exit code 1). Log: " + log().string());
  const auto argv = lines_of(read_file(instance_ / "java-args.txt"));
  ASSERT_GE(argv.size(), 6u);
  EXPECT_EQ(argv[0], "-Xmx4096M");
  EXPECT_EQ(argv[1], "-XX:+UseG1GC");
  EXPECT_EQ(argv[2], "-Djava.library.path=" + (instance_ / "natives").string());
  // The fourth argument is @ followed by a file under logs/. Port and nonce appear only inside
  // that mode-600 file, which keeps the nonce off the command line.
  EXPECT_TRUE(argv[3].starts_with("@" + (instance_ / "logs").string() + "/")) << argv[3];
  EXPECT_EQ(argv[4], "argfile-mode 600");
  EXPECT_EQ(argv[5], "argfile -Dveskonetwork.ipcPort=45678");
  EXPECT_EQ(argv[6], "argfile -Dveskonetwork.ipcNonce=0123456789abcdef0123456789abcdef");
  const std::string all = read_file(instance_ / "java-args.txt");
  EXPECT_NE(all.find("\n-Dfabric.addMods=" + (instance_ / "mods/skin-loader.jar").string()),
            std::string::npos);
  EXPECT_NE(all.find("\n--assetIndex\n5\n"), std::string::npos);
  EXPECT_NE(all.find("\n--version\n1.20.1\n"), std::string::npos);
  // The argument file is gone, the log ends with the exit line, nothing followed.
  EXPECT_FALSE(fs::exists(fs::path(argv[3].substr(1))));
  // After an early exit the log holds the nonce only in redacted form and ends with an [exit]
  // line.
  const std::string text = read_file(log());
  EXPECT_EQ(text.find(context_.ipc.nonce), std::string::npos);
  EXPECT_NE(text.find("-Dveskonetwork.ipcNonce=<redacted>"), std::string::npos);
  EXPECT_NE(text.find("\n[exit] Minecraft crashed or closed (exit code 1). Log: "),
            std::string::npos);
  // Gives any late session task time to act before checking that an early exit sent neither an
  // exit event nor a playtime report.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(count_events(*events_, "minecraft-exit"), 0u);
  EXPECT_TRUE(sites_.www.requests(SiteRoute::playtime).empty());
  EXPECT_TRUE(sites_.bare.requests(SiteRoute::playtime).empty());
}

TEST_F(LaunchGameTest, StandInMemoryClampAndCleanExitWithinTheWindow) {
  // Lower-case "fabric" still selects Fabric.
  make_instance(instance_.path(), "fabric", {});
  request_.java_path = make_stand_in(instance_.path(), 0, 0).string();
  struct Case {
    std::optional<std::uint32_t> memory;
    const char* xmx;
  } cases[] = {{std::nullopt, "-Xmx4096M"}, {0, "-Xmx1024M"},      {1000, "-Xmx1024M"},
               {1025, "-Xmx1025M"},         {32768, "-Xmx32768M"}, {65536, "-Xmx32768M"}};
  // Each case relaunches. The script exits 0 at once, and inside the window that still fails, with
  // the plain "closed" text instead of an exit code.
  for (const auto& c : cases) {
    request_.memory_mb = c.memory;
    // Exit code 0 within the window still fails the launch.
    EXPECT_EQ(launch_game(request_, context_).error(), "Minecraft closed. Log: " + log().string());
    // The first recorded argument is the -Xmx value, clamped as launch_memory_mb does.
    EXPECT_EQ(lines_of(read_file(instance_ / "java-args.txt"))[0], c.xmx);
  }
}

TEST_F(LaunchGameTest, StandInLivingPastTheWindowGetsAFreshTokenAndTheWatcher) {
  make_instance(instance_.path(), "FABRIC", {});
  // Sleeping 2.4 s outlasts the two-second window. launch_game returns success only after the
  // window has passed, as the elapsed-time check shows.
  request_.java_path = make_stand_in(instance_.path(), 2.4, 0).string();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(launch_game(request_, context_).ok());
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  // Reads the value after --accessToken. If the flag is missing, at is end, at + 1 < end is false,
  // and the result is empty.
  auto token_of = [&] {
    const auto argv = lines_of(read_file(instance_ / "java-args.txt"));
    auto at = std::find(argv.begin(), argv.end(), "--accessToken");
    return at + 1 < argv.end() ? *(at + 1) : std::string();
  };
  const std::string first = token_of();
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{32}"))) << first;
  // The game gets a fresh 32-hex-digit token, not the player's token. The player's token appears
  // only as the bearer of the playtime report.
  EXPECT_NE(first, request_.token);
  ASSERT_TRUE(wait_until([&] { return !sites_.bare.requests(SiteRoute::playtime).empty(); }));
  EXPECT_EQ(count_events(*events_, "minecraft-exit"), 1u);
  const auto report = sites_.bare.requests(SiteRoute::playtime)[0];
  EXPECT_EQ(report.header("authorization"), "Bearer " + request_.token);
  std::smatch m;
  // The body carries a 36-character session id and a duration of 2 or 3 s for a 2.4 s run. The id
  // with dashes removed differs from the game token.
  ASSERT_TRUE(std::regex_match(
      report.body, m,
      std::regex(R"re(\{"clientSessionId":"([0-9a-f-]{36})","durationSeconds":[23]\})re")))
      << report.body;
  EXPECT_NE(first, std::regex_replace(m[1].str(), std::regex("-"), ""));
  // A second launch gets another token.
  request_.java_path = make_stand_in(instance_.path(), 0, 1).string();
  (void)launch_game(request_, context_);
  // Even a failing launch draws a new token.
  EXPECT_NE(token_of(), first);
}

TEST_F(LaunchGameTest, SessionTasksOwnTheirSinkAfterTheCallerLetsGo) {
  make_instance(instance_.path(), "fabric", {});
  request_.java_path = make_stand_in(instance_.path(), 2.4, 0).string();
  auto sink = std::make_shared<RecordingEventSink>();
  std::weak_ptr<RecordingEventSink> alive = sink;
  {
    // Only this scope and launch_game hold the sink. After the scope, the weak_ptr shows whether
    // the watcher still owns it.
    LaunchContext context = context_;
    context.events = std::move(sink);
    ASSERT_TRUE(launch_game(request_, context).ok());
  }
  // The caller (the window) has let go; the watcher still holds the sink.
  EXPECT_FALSE(alive.expired());
  // Once the report is sent the watcher ends and releases its reference, so the sink is destroyed.
  ASSERT_TRUE(wait_until([&] { return !sites_.bare.requests(SiteRoute::playtime).empty(); }));
  EXPECT_TRUE(wait_until([&] { return alive.expired(); }));
}

TEST_F(LaunchGameTest, MissingJavaFailsToSpawnAfterTheHeader) {
  make_instance(instance_.path(), "fabric", {});
  // A missing executable fails at spawn with the OS error text, after the log header naming the
  // Java path has already been written.
  request_.java_path = (instance_ / "no-such-java").string();
  EXPECT_EQ(launch_game(request_, context_).error(),
            "Failed to spawn process: No such file or directory (os error 2)");
  EXPECT_TRUE(read_file(log()).starts_with(
      "VeskoNetwork Minecraft launch log\nJava: " + request_.java_path + "\n"));
  // No argument file is left behind.
  for (const auto& e : fs::directory_iterator(instance_ / "logs")) {
    // Only the log may remain in logs/. A leftover argument file would still hold the nonce.
    EXPECT_EQ(e.path().filename(), "vekso-launcher-minecraft.log");
  }
}

TEST_F(LaunchGameTest, ARelativeJavaPathIsTakenFromTheLaunchersWorkingFolder) {
  make_instance(instance_.path(), "fabric", {});
  // The script is moved to <launcher>/jdk/bin/java and the test works from the launcher folder. A
  // relative Java path therefore resolves against the launcher's working folder, while
  // java-args.txt in the instance shows that the child ran there.
  TempDir launcher;
  fs::create_directories(launcher / "jdk/bin");
  fs::rename(make_stand_in(instance_.path(), 0, 1), launcher / "jdk/bin/java");
  // The game starts in the instance folder, where "jdk/bin/java" names nothing.
  testing::InFolder here(launcher.path());
  request_.java_path = "jdk/bin/java";
  EXPECT_EQ(launch_game(request_, context_).error(),
            "Minecraft crashed or closed (exit code 1). Log: " + log().string());
  EXPECT_TRUE(fs::exists(instance_ / "java-args.txt"));
}

TEST_F(LaunchGameTest, SessionTasksThatCannotStartStopTheGame) {
  struct Case {
    const char* name;
    int failing_start;  // 1 and 2: the output pumps, 3: the exit watcher
    std::string error;
  } cases[] = {
      {"standard output pump", 1, "Could not read the game's output: "},
      {"standard error pump", 2, "Could not read the game's output: "},
      {"exit watcher", 3, "Could not watch the game's exit: "},
  };
  make_instance(instance_.path(), "fabric", {});
  // The script sleeps 30 s, so only the launcher stopping it lets each case finish within the 10 s
  // limit below.
  request_.java_path = make_stand_in(instance_.path(), 30, 0).string();
  for (const auto& c : cases) {
    // A counter shared by the copies of start_task. The start numbered failing_start fails, and
    // every other start runs for real through start_detached_task.
    auto starts = std::make_shared<int>(0);
    const fs::path pid_file = instance_ / "java.pid";
    context_.start_task = [starts, at = c.failing_start,
                           pid_file](std::function<void()> task) -> Status {
      if (++*starts != at) return start_detached_task(std::move(task));
      // Once the game has told its process id.
      wait_until([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; });
      return fail("Resource temporarily unavailable (os error 11)");
    };
    // Removed so the wait sees this case's process id, not the previous case's.
    fs::remove(instance_ / "java.pid");
    const auto started = std::chrono::steady_clock::now();
    const std::string text =
        c.error + "Resource temporarily unavailable (os error 11). The game was stopped.";
    EXPECT_EQ(launch_game(request_, context_).error(), text) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.name;
    // The game is gone and reaped, its argument file removed.
    const pid_t pid = std::stoi(read_file(instance_ / "java.pid"));
    // Signal 0 only tests existence. ESRCH means the child is both killed and reaped, because an
    // unreaped zombie would still be found.
    EXPECT_EQ(::kill(pid, 0), -1) << c.name;
    EXPECT_EQ(errno, ESRCH) << c.name;
    for (const auto& e : fs::directory_iterator(instance_ / "logs")) {
      EXPECT_EQ(e.path().filename(), "vekso-launcher-minecraft.log") << c.name;
    }
    // The failure text, ending in "The game was stopped.", is also the log's last line.
    EXPECT_TRUE(read_file(log()).ends_with("[exit] " + text + "\n")) << c.name;
  }
  // None of the three failures may lead to an exit event or a playtime report.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(count_events(*events_, "minecraft-exit"), 0u);
  EXPECT_TRUE(sites_.bare.requests(SiteRoute::playtime).empty());
}

TEST_F(LaunchGameTest, PackNamesThatBecomePathsMustBePlain) {
  struct Case {
    const char* name;
    std::string pack;
    std::string error;
  } cases[] = {
      {"Minecraft version",
       R"({"minecraftVersion":"../1.20.1","loader":"forge","loaderVersion":"47.2.0"})",
       R"(Minecraft version "../1.20.1" is not a plain file name.)"},
      {"loader version",
       R"({"minecraftVersion":"1.20.1","loader":"forge","loaderVersion":"../../47.2.0"})",
       R"(Loader version "../../47.2.0" is not a plain file name.)"},
      {"Forge version id",
       R"({"minecraftVersion":"1.20.1","loader":"forge","loaderVersion":"47.2.0",)"
       R"("forgeVersionId":"../../1.20.1-forge-47.2.0"})",
       R"(Forge version id "../../1.20.1-forge-47.2.0" is not a plain file name.)"},
      {"Forge version id with backslashes",
       R"({"minecraftVersion":"1.20.1","loader":"forge","loaderVersion":"47.2.0",)"
       R"("forgeVersionId":"..\\..\\x"})",
       R"(Forge version id "..\..\x" is not a plain file name.)"},
  };
  // Each case rewrites pack.json with a field holding ../ or backslashes. These fields become
  // folder names, so the launch stops with that field named before java runs, and java-args.txt
  // never appears.
  make_instance(instance_.path(), "forge", {});
  request_.java_path = make_stand_in(instance_.path(), 0, 1).string();
  for (const auto& c : cases) {
    write_file(instance_ / "pack.json", c.pack);
    EXPECT_EQ(launch_game(request_, context_).error(), "Pack metadata is invalid: " + c.error)
        << c.name;
  }
  EXPECT_FALSE(fs::exists(instance_ / "java-args.txt"));
}

TEST_F(LaunchGameTest, ForgeProfileLibrariesStayInsideTheLibrariesFolder) {
  make_instance(instance_.path(), "forge", {});
  // A jar outside the libraries that an escaping entry would put on the class path.
  write_file(instance_ / "outside.jar", "");
  // The Forge profile adds a library by an explicit artifact path that climbs out of libraries/.
  // The launch must reject that path rather than put outside.jar on the class path.
  write_file(instance_ / "versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json",
             R"({"mainClass":"fake.forge.GameMain","libraries":[{"name":"fake:game:1"},)"
             R"({"downloads":{"artifact":{"path":"../outside.jar"}}}]})");
  request_.java_path = make_stand_in(instance_.path(), 0, 1).string();
  EXPECT_EQ(launch_game(request_, context_).error(),
            R"(Library path "../outside.jar" leaves the libraries folder.)");
  EXPECT_FALSE(fs::exists(instance_ / "java-args.txt"));
}

TEST_F(LaunchGameTest, FailuresBeforeTheStart) {
  // Checks run in order: the instance folder, then pack.json, then the loader. Each step is fixed
  // before the next assertion.
  request_.instance_dir = (instance_ / "missing").string();
  EXPECT_EQ(launch_game(request_, context_).error(), "Instance directory missing");
  request_.instance_dir = instance_.path().string();
  EXPECT_EQ(launch_game(request_, context_).error(),
            "Pack metadata missing: No such file or directory (os error 2)");
  // Lower-case "quilt" is also refused, and the message keeps the stored spelling.
  make_instance(instance_.path(), "quilt", {});
  EXPECT_EQ(launch_game(request_, context_).error(), "Loader quilt is not supported.");
  // The steps before the loader test ran.
  EXPECT_TRUE(fs::exists(instance_ / "CustomSkinLoader/CustomSkinLoader.json"));
  fs::remove(instance_ / "mods/skin-loader.jar");
  // AllTheLeaks-2.1.jar is deleted before launch, while the .zip and the jar in a subfolder are
  // left alone.
  write_file(instance_ / "mods/AllTheLeaks-2.1.jar", "");
  write_file(instance_ / "mods/alltheleaks.zip", "");
  write_file(instance_ / "mods/sub/alltheleaks.jar", "");
  // A pack without loaderVersion counts as invalid metadata.
  write_file(instance_ / "pack.json", R"({"minecraftVersion":"1.20.1","loader":"fabric"})");
  EXPECT_TRUE(launch_game(request_, context_).error().starts_with("Pack metadata is invalid: "));
  write_file(instance_ / "pack.json",
             R"({"minecraftVersion":"1.20.1","loader":"fabric","loaderVersion":"1"})");
  // AllTheLeaks goes; the jar below "sub" is the one mod left.
  request_.java_path = make_stand_in(instance_.path(), 0, 1).string();
  (void)launch_game(request_, context_);
  EXPECT_FALSE(fs::exists(instance_ / "mods/AllTheLeaks-2.1.jar"));
  EXPECT_TRUE(fs::exists(instance_ / "mods/alltheleaks.zip"));
  EXPECT_TRUE(fs::exists(instance_ / "mods/sub/alltheleaks.jar"));
  fs::remove(instance_ / "mods/sub/alltheleaks.jar");
  // With the subfolder jar gone, no .jar remains in mods at any depth, which stops the launch.
  EXPECT_EQ(launch_game(request_, context_).error(),
            "No mod .jar files found. Reinstall the modpack from the launcher.");
}

TEST_F(LaunchGameTest, ForgeProfileFetchedWhenMissing) {
  make_instance(instance_.path(), "Forge", {});
  // Without the vanilla profile on disk, a Forge launch downloads it: first the manifest under
  // version_metadata_base, then the url listed there for 1.20.1.
  fs::remove(instance_ / "versions/1.20.1/1.20.1.json");
  fakes::FakeServer publisher;
  context_.endpoints.version_metadata_base = publisher.base();
  // An HTML body where JSON is expected fails with the decoding error text.
  publisher.on("GET", "/mc/game/version_manifest_v2.json", Reply::text(200, "<html>oops</html>"));
  EXPECT_EQ(launch_game(request_, context_).error(),
            "Could not parse Minecraft manifest: error decoding response body");
  publisher.on("GET", "/mc/game/version_manifest_v2.json",
               Reply::json(200, R"({"versions":[{"id":"1.20.1","url":")" + publisher.base() +
                                    R"(/v/1.20.1.json"}]})"));
  publisher.on("GET", "/v/1.20.1.json",
               Reply::json(200, R"({"libraries":[{"name":"fake:game:1"}],"id":"1.20.1"})"));
  request_.java_path = make_stand_in(instance_.path(), 0, 1).string();
  EXPECT_TRUE(launch_game(request_, context_).error().starts_with("Minecraft crashed"));
  // The fetched profile is saved pretty-printed with two-space indentation, with "id" ahead of
  // "libraries" though the server sent them the other way round.
  EXPECT_EQ(read_file(instance_ / "versions/1.20.1/1.20.1.json"),
            "{\n  \"id\": \"1.20.1\",\n  \"libraries\": [\n    {\n      \"name\": "
            "\"fake:game:1\"\n    }\n  ]\n}");
  const std::string all = read_file(instance_ / "java-args.txt");
  // The Forge profile's jvm entry comes right before -cp. The class path holds only the library
  // jar, followed by the profile's mainClass.
  EXPECT_NE(all.find("\n-Dforge.libs=" + (instance_ / "libraries").string() + "\n-cp\n" +
                     (instance_ / "libraries/fake/game/1/game-1.jar").string() +
                     "\nfake.forge.GameMain\n"),
            std::string::npos)
      << all;
  // The tail of the command: the Forge version name, asset index 5, and the token copied from the
  // recording because it is fresh each launch. The profile's game entries come last.
  EXPECT_TRUE(all.ends_with("--version\n1.20.1-forge-47.2.0\n--gameDir\n" +
                            instance_.path().string() + "\n--assetsDir\n" +
                            instance_.path().string() +
                            "/assets\n--assetIndex\n5\n--version-type\nVeskoNetwork\n"
                            "--accessToken\n" +
                            all.substr(all.find("--accessToken\n") + 14, 32) +
                            "\n--userType\nlegacy\n--launchTarget\nforgeclient\n"))
      << all;
}

TEST_F(LaunchGameTest, AProfileSaveCutShortLeavesNoFileAndTheNextLaunchFetchesItAgain) {
  fakes::FakeServer publisher;
  context_.endpoints.version_metadata_base = publisher.base();
  publisher.on("GET", "/mc/game/version_manifest_v2.json",
               Reply::json(200, R"({"versions":[{"id":"1.20.1","url":")" + publisher.base() +
                                    R"(/v/1.20.1.json"}]})"));
  // A 64 KiB field makes the saved profile larger than the 4096-byte limit set below.
  const std::string padding(64 * 1024, 'p');
  publisher.on("GET", "/v/1.20.1.json",
               Reply::json(200, R"({"id":"1.20.1","padding":")" + padding + R"("})"));
  const fs::path file = instance_ / "versions/1.20.1/1.20.1.json";
  auto load = [&] {
    return load_minecraft_profile(instance_.path(), "1.20.1", context_.endpoints,
                                  context_.profile_client);
  };

  Result<formats::Value> cut = fail(std::string("not run"));
  {
    // While the limit holds, writes past 4096 bytes fail, so the save stops partway.
    testing::FileSizeLimit disk_full(4096);
    cut = load();
  }
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error(), "Could not save Minecraft profile: File too large (os error 27)");
  EXPECT_FALSE(fs::exists(file)) << "a partial profile would be taken as it is from now on";
  EXPECT_TRUE(fs::is_empty(file.parent_path())) << "no temporary is left";

  // The next load finds no file, downloads again (the second request) and saves the full profile,
  // whose text equals write_pretty of the returned value.
  auto again = load();
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again->find_string("padding"), padding);
  EXPECT_EQ(publisher.requests("/v/1.20.1.json").size(), 2u);
  EXPECT_EQ(read_file(file), formats::write_pretty(*again));
}

TEST(ResolveJavawPath, SiblingJavawOnlyForJavaExe) {
  TempDir dir;
  // JAVA.EXE matches ignoring case, but the path is swapped only once a javaw.exe exists beside
  // it. A plain "java" and javaw.exe itself come back unchanged.
  write_file(dir / "JAVA.EXE", "");
  EXPECT_EQ(resolve_javaw_path((dir / "JAVA.EXE").string()), (dir / "JAVA.EXE").string());
  write_file(dir / "javaw.exe", "");
  EXPECT_EQ(resolve_javaw_path((dir / "JAVA.EXE").string()), (dir / "javaw.exe").string());
  EXPECT_EQ(resolve_javaw_path((dir / "java").string()), (dir / "java").string());
  EXPECT_EQ(resolve_javaw_path((dir / "javaw.exe").string()), (dir / "javaw.exe").string());
}

// --- the real Java 17 and the fake game --------------------------------------

class RealGameTest : public LaunchGameTest {
 protected:
  void SetUp() override {
    LaunchGameTest::SetUp();
    // Skips unless the fake game jar was built and Java exists at the fixed path.
    if (!*kFakeGameJar || !fs::exists(kJava)) GTEST_SKIP() << "no Java 17 on this machine";
    // Starts a real auth bridge holding the fake account's session, and puts its port and nonce
    // into the context for the game to use.
    auth_ = ipc::new_auth_state();
    ipc::set_auth_session(auth_, ipc::LauncherAuthSession{std::string(FakeAccount::kToken),
                                                          std::string(FakeAccount::kNickname)});
    auto bridge = ipc::start_launcher_auth_bridge(
        auth_, sites_.endpoints(), fakes::quick_auth_client(std::chrono::seconds(5)));
    ASSERT_TRUE(bridge.ok()) << bridge.error();
    bridge_.emplace(std::move(*bridge));
    context_.ipc = bridge_->info();
  }

  ipc::LauncherAuthState auth_ = ipc::new_auth_state();
  std::optional<ipc::AuthBridge> bridge_;
};

TEST_F(RealGameTest, FabricGameRunsReportsAndKeepsTheNoncePrivate) {
  // 100000 lines check that output reaches both the events and the log complete and in order under
  // load.
  constexpr int kBurst = 100000;
  make_instance(instance_.path(), "fabric",
                {.exit_code = 0,
                 .live_ms = 3000,
                 .burst_lines = kBurst,
                 .invalid_line = true,
                 .join_nickname = std::string(FakeAccount::kNickname)});
  ASSERT_TRUE(launch_game(request_, context_).ok());

  // While the game runs: its command line holds no nonce, and the only file
  // that does is the argument file, readable by the player alone.
  std::string pid;
  // The fake game's first message carries its process id after the 22-character prefix.
  ASSERT_TRUE(wait_until([&] {
    for (const auto& m : log_messages(*events_)) {
      if (m.starts_with("fake-game started pid=")) pid = m.substr(22);
    }
    return !pid.empty();
  }));
  // The running JVM's command line read from /proc holds the main class but not the nonce.
  const std::string cmdline = read_file("/proc/" + pid + "/cmdline");
  ASSERT_FALSE(cmdline.empty());
  EXPECT_EQ(cmdline.find(context_.ipc.nonce), std::string::npos);
  EXPECT_NE(cmdline.find("KnotClient"), std::string::npos);
  int files_with_nonce = 0;
  // While the game runs, exactly one regular file in the instance holds the nonce, and it must be
  // owner read/write only.
  for (const auto& e : fs::recursive_directory_iterator(instance_.path())) {
    if (!e.is_regular_file()) continue;
    if (read_file(e.path()).find(context_.ipc.nonce) == std::string::npos) continue;
    ++files_with_nonce;
    EXPECT_EQ(fs::status(e.path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << e.path();
  }
  EXPECT_EQ(files_with_nonce, 1);

  // The end: one exit event, every line in order, the report on the second base.
  ASSERT_TRUE(wait_until([&] { return count_events(*events_, "minecraft-exit") == 1; }));
  // Waits for the final message as well, so every line is present before they are collected.
  ASSERT_TRUE(wait_until([&] { return has_message(*events_, "fake-game bye"); }));
  const auto messages = log_messages(*events_);
  std::vector<std::string> burst;
  for (const auto& m : messages) {
    if (m.starts_with("line ")) burst.push_back(m);
  }
  ASSERT_EQ(burst.size(), static_cast<std::size_t>(kBurst));
  int out_of_order = 0;
  // Counts positions where the i-th burst line is not "line i".
  for (int i = 0; i < kBurst; ++i) out_of_order += burst[i] != "line " + std::to_string(i);
  EXPECT_EQ(out_of_order, 0);
  EXPECT_NE(std::find(messages.begin(), messages.end(), "nonce-property present"), messages.end());
  // The line written with invalid bytes arrives in converted form, and output continues after it.
  EXPECT_NE(std::find(messages.begin(), messages.end(), "bad \xEF\xBF\xBD\xEF\xBF\xBD line"),
            messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "after bad"), messages.end());
  bool joined = false;
  for (const auto& m : messages) {
    // A join-token message with status 200 and the fake account's join token shows the game
    // reached the bridge.
    joined = joined || (m.starts_with("join-token 200 ") &&
                        m.find(FakeAccount::kJoinToken) != std::string::npos);
  }
  EXPECT_TRUE(joined);

  const std::string exit_text = "Minecraft closed. Log: " + log().string();
  for (const auto& e : events_->events()) {
    if (e.name == "minecraft-exit") {
      // The exit event's payload is the exit text as a JSON string.
      EXPECT_EQ(e.payload_json, "\"" + exit_text + "\"");
    }
  }
  ASSERT_TRUE(wait_until([&] { return !sites_.bare.requests(SiteRoute::playtime).empty(); }));
  // Exactly one playtime request reaches each site.
  EXPECT_EQ(sites_.www.requests(SiteRoute::playtime).size(), 1u);
  EXPECT_EQ(sites_.bare.requests(SiteRoute::playtime).size(), 1u);
  std::smatch seconds;
  const std::string report = sites_.bare.requests(SiteRoute::playtime)[0].body;
  ASSERT_TRUE(std::regex_search(report, seconds, std::regex(R"("durationSeconds":([0-9]+)\})")));
  EXPECT_GE(std::stoi(seconds[1].str()), 3) << report;  // it lived 3 s after its output

  // The log: private, no nonce, every line after its prefix.
  const std::string text = read_file(log());
  // The log is owner read/write only.
  EXPECT_EQ(fs::status(log()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(text.find(context_.ipc.nonce), std::string::npos);
  std::vector<std::string> logged;
  // The "[stdout] " prefix is 9 characters. The stripped lines must equal the burst in order.
  for (const auto& line : lines_of(text)) {
    if (line.starts_with("[stdout] line ")) logged.push_back(line.substr(9));
  }
  EXPECT_EQ(logged, burst);
  EXPECT_NE(text.find("\n[stderr] bad \xEF\xBF\xBD\xEF\xBF\xBD line\n"), std::string::npos);
  EXPECT_NE(text.find("\n[exit] " + exit_text + "\n"), std::string::npos);
  // The argument file went with the game.
  for (const auto& e : fs::recursive_directory_iterator(instance_.path())) {
    // After exit no file holds the nonce, so the argument file was removed along with the game.
    if (e.is_regular_file()) {
      EXPECT_EQ(read_file(e.path()).find(context_.ipc.nonce), std::string::npos) << e.path();
    }
  }
}

TEST_F(RealGameTest, EarlyExitFailsWithTheExitTextAndSendsNoEvent) {
  // Exit code 7 with no lifetime ends inside the window. The error carries the code and the output
  // still reaches the events, but no exit event or report follows.
  make_instance(
      instance_.path(), "forge",
      {.exit_code = 7, .live_ms = 0, .burst_lines = 3, .invalid_line = false, .join_nickname = ""});
  Status s = launch_game(request_, context_);
  const std::string text = "Minecraft crashed or closed (exit code 7). Log: " + log().string();
  EXPECT_EQ(s.error(), text);
  ASSERT_TRUE(wait_until([&] { return has_message(*events_, "fake-game bye"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(count_events(*events_, "minecraft-exit"), 0u);
  EXPECT_TRUE(sites_.www.requests(SiteRoute::playtime).empty());
  EXPECT_TRUE(sites_.bare.requests(SiteRoute::playtime).empty());
  EXPECT_NE(read_file(log()).find("\n[exit] " + text + "\n"), std::string::npos);
}

}  // namespace
}  // namespace vesko::launcher
