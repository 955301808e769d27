/*
 * Exercises handle_invoke, the launcher's command table: exact name matching, argument decoding
 * with ArgReader, and several commands run end to end against fakes. The fixture wires a
 * CommandContext to a TaskPool for spawned work and to managed auth state and IPC server info. It
 * also supplies an environment map with HOME set, endpoints that all point at a refused local
 * port, a recording event sink and a fake opener. call() dispatches with a promise-backed
 * responder and blocks until the command resolves or rejects. Tests that need a live server or
 * other variables replace endpoints_ or set the environment before calling.
 */
#include "shell/command_table.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "fakes/fake_server.hpp"
#include "fakes/fake_world.hpp"
#include "ipc/auth_bridge.hpp"
#include "ipc/auth_state.hpp"
#include "shell/command_args.hpp"
#include "shell/task_pool.hpp"
#include "support/recording_program.hpp"
#include "support/temp_dir.hpp"

namespace vesko::shell {
namespace {

using formats::Value;

// ok is true for resolve, which carries JSON text, and false for reject, which carries the
// message.
struct Answer {
  bool ok;
  std::string text;
};

// Serves one call only: a std::promise can be set once, so a second answer would throw
// std::future_error.
class PromiseResponder final : public Responder {
 public:
  void resolve(std::string json) override { answer_.set_value({true, std::move(json)}); }
  void reject(std::string text) override { answer_.set_value({false, std::move(text)}); }
  std::future<Answer> future() { return answer_.get_future(); }

 private:
  std::promise<Answer> answer_;
};

// Records each path given to open_path. The other requests succeed without doing anything.
class FakeOpener final : public Opener {
 public:
  Status open_path(const std::string& path) override {
    opened.push_back(path);
    return {};
  }
  Status open_url(const std::string&) override { return {}; }
  Status reveal_item_in_dir(const std::string&) override { return {}; }
  std::vector<std::string> opened;
};

class CommandTableTest : public ::testing::Test {
 protected:
  CommandTableTest() : pool_("test", 4, 4) {
    // HOME is fixed so get_default_instances_dir resolves to a known path under /home/p.
    env_.set("HOME", "/home/p");
    (void)state_.manage(ipc::new_auth_state());
    (void)state_.manage(ipc::IpcServerInfo{1234, std::string(32, 'a')});
    // Every outside address refuses at once: no command reaches a network.
    const std::string refused = "http://127.0.0.1:1";
    endpoints_ = {{refused, refused}, refused, refused, refused, refused,
                  refused + "/",      refused, refused};
    // Spawned work runs on the pool's threads, away from the thread that called handle_invoke.
    context_.spawn = [this](std::function<void()> task) { pool_.post(std::move(task)); };
    context_.state = &state_;
    context_.env = &env_;
    context_.endpoints = &endpoints_;
    context_.events = &events_;
    context_.opener = &opener_;
    // Does nothing, so commands that ask the shell to quit cannot end the test process.
    context_.exit_app = [](int) {};
  }

  // Dispatches and waits for the answer; nullopt when the name is not taken.
  std::optional<Answer> call(std::string_view name, Value args = Value::object()) {
    auto responder = std::make_shared<PromiseResponder>();
    auto answer = responder->future();
    // false means the name is not in the table; the responder is then never answered, so no wait
    // follows.
    if (!handle_invoke(name, std::move(args), responder, context_)) return std::nullopt;
    // A command that has not answered within 20 seconds is reported by name.
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready) << name;
    return answer.get();
  }

  TaskPool pool_;
  ManagedState state_;
  platform::MapEnvironment env_;
  net::Endpoints endpoints_;
  RecordingEventSink events_;
  FakeOpener opener_;
  CommandContext context_;
};

TEST_F(CommandTableTest, NamesAreMatchedExactly) {
  const char* taken[] = {"setup_java",
                         "open_folder",
                         "launch_game",
                         "get_modpacks",
                         "check_updates",
                         "launcher_login",
                         "launcher_logout",
                         "download_modpack",
                         "get_launcher_news",
                         "launcher_refresh_session",
                         "download_launcher_update",
                         "get_default_instances_dir"};
  // Near misses of real names: other case, a trailing space, a hyphen, truncations and an
  // extension. Matching must therefore compare whole names exactly, and plugin commands are not in
  // this table.
  const char* not_taken[] = {"",
                             "Open_folder",
                             "open_folder ",
                             "open-folder",
                             "OPEN_FOLDER",
                             "get_modpacks_x",           // 14 bytes, not launcher_login
                             "abcdefghijklmnopqr",       // 18
                             "get_default_instances",    // 21
                             "launcher_refresh_sessio",  // 23
                             "get_default_instances_dirs",
                             "plugin:window|close"};
  for (const char* name : not_taken) EXPECT_FALSE(call(name).has_value()) << name;
  for (const char* name : taken) {
    // Arguments that cannot decode keep every command off the network.
    auto answer = call(name, Value(Value::Array{}));
    ASSERT_TRUE(answer.has_value()) << name;
    // These two are only checked to be taken; their answers are not examined.
    if (std::string_view(name) == "setup_java" || std::string_view(name) == "get_modpacks")
      continue;
    if (std::string_view(name) == "get_default_instances_dir") {
      // It answers successfully even with an array, as shown here.
      EXPECT_TRUE(answer->ok) << answer->text;
      continue;
    }
    EXPECT_FALSE(answer->ok) << name;
    EXPECT_NE(answer->text.find("invalid args"), std::string::npos) << name << ": " << answer->text;
  }
}

// Checks per kind how a key decodes. req needs a string, where empty is allowed. opt accepts a
// missing key or null as none. u32 takes plain integers from 0 to 4294967295, refusing fractions,
// exponent form, negatives and strings. path kinds refuse a NUL. Key lookup is case-sensitive, and
// a non-object fails even an optional read.
TEST_F(CommandTableTest, ArgumentKindsDecodeByKey) {
  // Dereferenced without a check, since every case's JSON is well formed.
  auto args = [](const char* json) { return *formats::parse_value(json); };
  struct Case {
    const char* json;
    const char* kind;  // "req", "opt", "u32"
    bool ok;
    const char* value;  // the decoded value as text, "none" for none
  };
  const Case cases[] = {
      {R"({"k":"x"})", "req", true, "x"},
      {R"({"k":""})", "req", true, ""},
      {R"({})", "req", false, ""},
      {R"({"k":null})", "req", false, ""},
      {R"({"k":1})", "req", false, ""},
      {R"({"k":"x"})", "opt", true, "x"},
      {R"({"k":""})", "opt", true, ""},
      {R"({})", "opt", true, "none"},
      {R"({"k":null})", "opt", true, "none"},
      {R"({"k":true})", "opt", false, ""},
      {R"({"k":4096})", "u32", true, "4096"},
      {R"({"k":0})", "u32", true, "0"},
      {R"({"k":4294967295})", "u32", true, "4294967295"},
      {R"({"k":4294967296})", "u32", false, ""},
      {R"({"k":-1})", "u32", false, ""},
      {R"({"k":4096.5})", "u32", false, ""},
      {R"({"k":1e3})", "u32", false, ""},
      {R"({"k":"4096"})", "u32", false, ""},
      {R"({"k":null})", "u32", true, "none"},
      {R"({})", "u32", true, "none"},
      {R"({"K":"x"})", "opt", true, "none"},
      {R"({"k":"/a/b"})", "path", true, "/a/b"},
      {R"({"k":"/a\u0000/b"})", "path", false, ""},
      {R"({"k":"/a\u0000/b"})", "optpath", false, ""},
      {R"({"k":null})", "optpath", true, "none"},
      {R"({"k":"c:\\x"})", "optpath", true, "c:\\x"},
      {R"(["x"])", "opt", false, ""},
  };
  for (const auto& c : cases) {
    const Value value = args(c.json);
    // "cmd" is the command name quoted in error messages.
    ArgReader reader(value, "cmd");
    std::string got;
    const std::string kind = c.kind;
    if (kind == "req") {
      got = reader.required_string("k");
    } else if (kind == "opt") {
      auto v = reader.optional_string("k");
      got = v ? *v : "none";
    } else if (kind == "path") {
      got = reader.required_path("k");
    } else if (kind == "optpath") {
      auto v = reader.optional_path("k");
      got = v ? *v : "none";
    } else {
      auto v = reader.optional_u32("k");
      got = v ? std::to_string(*v) : "none";
    }
    // failed() reports whether the single read in this case was refused.
    EXPECT_EQ(!reader.failed(), c.ok) << c.json << " as " << kind;
    if (c.ok) {
      EXPECT_EQ(got, c.value) << c.json;
    } else {
      // rfind with position 0 acts as a starts-with test on the prefix every refusal carries.
      EXPECT_EQ(reader.error().message.rfind("invalid args `k` for command `cmd`: ", 0), 0u)
          << reader.error().message;
    }
  }
}

TEST_F(CommandTableTest, TheFirstFailingArgumentDecidesAndExtraKeysAreIgnored) {
  // Both username and memoryMb are bad here, and the reply names username, so the first failing
  // read decides.
  auto answer =
      call("launch_game",
           *formats::parse_value(
               R"({"username":1,"token":"t","instanceDir":"/x","javaPath":"j","memoryMb":-1})"));
  EXPECT_NE(answer->text.find("`username`"), std::string::npos) << answer->text;
  // Now only memoryMb is bad, and a fractional number is refused for it.
  answer = call(
      "launch_game",
      *formats::parse_value(
          R"({"username":"u","token":"t","instanceDir":"/x","javaPath":"j","memoryMb":4096.5})"));
  EXPECT_NE(answer->text.find("`memoryMb`"), std::string::npos) << answer->text;
  // identity is required, so null fails and the reply starts with its key.
  answer = call("launcher_login", *formats::parse_value(R"({"identity":null,"password":"p"})"));
  EXPECT_EQ(answer->text.rfind("invalid args `identity`", 0), 0u) << answer->text;
  // The unknown key is ignored, and the path is built under the fixture's HOME.
  answer = call("get_default_instances_dir", *formats::parse_value(R"({"extra":[1,2]})"));
  EXPECT_TRUE(answer->ok);
  EXPECT_EQ(answer->text, R"("/home/p/.local/share/vekso-launcher/instances")");
}

TEST_F(CommandTableTest, LaunchGameRunsWithTheBridgeInfoFromState) {
  // The arguments decode, so the command runs with the state the fixture stored. The instance
  // directory does not exist, and the command rejects with this exact text.
  auto answer =
      call("launch_game",
           *formats::parse_value(
               R"({"username":"u","token":"t","instanceDir":"/no/such/instance","javaPath":"j"})"));
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->text, "Instance directory missing");
}

TEST_F(CommandTableTest, DownloadModpackInstallsAndRepliesWithTheInstanceDirectory) {
  const auto world = fakes::FakeWorld::with_packs();
  // The fake world's endpoints replace the refused ones so the install can fetch packs.
  endpoints_ = world->endpoints();
  testing::TempDir root;
  Value args = Value::object();
  args.set("instanceId", "fabric-pack");
  args.set("installRoot", root.path().string());
  // A null javaPath decodes as none.
  args.set("javaPath", nullptr);
  auto answer = call("download_modpack", args);
  ASSERT_TRUE(answer->ok) << answer->text;
  // The reply is the JSON string of the install root joined with the instance id.
  EXPECT_EQ(answer->text, formats::write_compact(Value((root / "fabric-pack").string())));
  EXPECT_TRUE(std::filesystem::exists(root / "fabric-pack/pack.json"));
  // The first progress event reports 0 of 1 bytes.
  EXPECT_EQ(events_.events().front().payload_json, R"({"downloaded_bytes":0,"total_bytes":1})");

  args.set("instanceId", "no-such-pack");
  // An id missing from the manifest is rejected with this message.
  answer = call("download_modpack", args);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->text, "Сборка не найдена в manifest.");
}

// The endpoints refuse every connection, so an exact NUL refusal shows the path was checked during
// decoding, before any network or disk work.
TEST_F(CommandTableTest, PathArgumentsHoldingANulAreRefusedBeforeAnyWork) {
  struct Case {
    const char* command;
    const char* json;
    const char* key;
  } cases[] = {
      {"check_updates", R"({"installRoot":"/games\u0000/other"})", "installRoot"},
      {"download_modpack", R"({"instanceId":"a","installRoot":"/g\u0000"})", "installRoot"},
      {"download_modpack", R"({"instanceId":"a","javaPath":"/j\u0000"})", "javaPath"},
      {"launch_game",
       R"({"username":"u","token":"t","instanceDir":"/i\u0000","javaPath":"/j","memoryMb":1})",
       "instanceDir"},
      {"launch_game",
       R"({"username":"u","token":"t","instanceDir":"/i","javaPath":"/j\u0000","memoryMb":1})",
       "javaPath"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.command, *formats::parse_value(c.json));
    ASSERT_TRUE(answer.has_value()) << c.command;
    EXPECT_FALSE(answer->ok) << c.command;
    EXPECT_EQ(answer->text, "invalid args `" + std::string(c.key) + "` for command `" + c.command +
                                "`: the path holds a NUL character");
  }
}

TEST_F(CommandTableTest, OpenFolderRunsInTheDispatcher) {
  vesko::testing::TempDir dir;
  const std::string root = dir.path().string();
  auto responder = std::make_shared<PromiseResponder>();
  auto answer = responder->future();
  Value args = Value::object();
  // The surrounding spaces, tab and newline are trimmed before use. The folder does not exist yet,
  // and the command creates it.
  args.set("path", " \t" + root + "/a/b\n");
  ASSERT_TRUE(handle_invoke("open_folder", args, responder, context_));
  // Answered before the dispatcher returned.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  const Answer a = answer.get();
  EXPECT_TRUE(a.ok) << a.text;
  // The command resolves with JSON null.
  EXPECT_EQ(a.text, "null");
  EXPECT_EQ(opener_.opened, std::vector<std::string>{root + "/a/b"});
  EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b"));
}

// One pool thread is held blocked while another command is timed. It must still answer within 2
// seconds, so a long task must not hold up other calls.
TEST_F(CommandTableTest, ABlockedCommandDelaysNoOther) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::promise<void> blocked_started;
  // A long task on the same runtime, as a pack install would be.
  context_.spawn([gate, &blocked_started] {
    blocked_started.set_value();
    gate.wait();
  });
  // Waiting for the start ensures the pool thread is really occupied before timing begins.
  blocked_started.get_future().wait();
  const auto start = std::chrono::steady_clock::now();
  auto answer = call("get_default_instances_dir");
  EXPECT_TRUE(answer->ok);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Releasing the gate lets the blocked thread finish before the fixture's pool is torn down.
  release.set_value();
}

TEST_F(CommandTableTest, LauncherUpdateRepliesAndOnlyThenAsksTheShellToExit) {
  using Clock = std::chrono::steady_clock;
  vesko::testing::TempDir dir;
  vesko::testing::RecordingProgram host(dir / "bin", "wscript.exe");
  // TMPDIR decides where the update is saved, under a per-user folder named with the effective
  // user id.
  env_.set("TMPDIR", (dir / "tmp").string());
  env_.set("PATH", host.folder().string());
  fakes::FakeServer server;
  server.on("GET", "/setup.exe", fakes::Reply::text(200, "installer"));
  std::mutex mutex;
  std::vector<std::pair<int, Clock::time_point>> exits;
  // Each exit request is stored with its time so both the count and the delay after the reply can
  // be checked.
  context_.exit_app = [&](int code) {
    std::lock_guard lock(mutex);
    exits.push_back({code, Clock::now()});
  };
  auto args = [&](const std::string& url, const std::string& sha1 = "null") {
    // sha1 is inserted as raw JSON, so the default text "null" becomes a JSON null and R"("")" an
    // empty string.
    return *formats::parse_value(R"({"url":")" + url + R"(","sha1":)" + sha1 + "}");
  };

  // A 404 rejects with the status in the message and must not request an exit.
  auto failed = call("download_launcher_update", args(server.base() + "/missing.exe"));
  EXPECT_FALSE(failed->ok);
  EXPECT_EQ(failed->text, "Failed to download launcher update (HTTP 404 Not Found)");
  // A null SHA-1 is none; an empty one is a value that no installer matches.
  auto unmatched = call("download_launcher_update", args(server.base() + "/setup.exe", R"("")"));
  EXPECT_FALSE(unmatched->ok);
  EXPECT_TRUE(unmatched->text.starts_with("SHA1 mismatch for launcher update: expected , got "))
      << unmatched->text;

  // Without a SHA-1, the download succeeds and the reply is the saved file's path.
  auto answer = call("download_launcher_update", args(server.base() + "/setup.exe"));
  const auto replied = Clock::now();
  ASSERT_TRUE(answer->ok) << answer->text;
  EXPECT_EQ(answer->text,
            formats::write_compact(Value(
                (dir / ("tmp/vesko-launcher-updates-" + std::to_string(::geteuid())) / "setup.exe")
                    .string())));
  ASSERT_TRUE(host.wait_for_run(std::chrono::seconds(10)).has_value());
  // Waits long enough for the delayed exit request to arrive before counting.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  std::lock_guard lock(mutex);
  ASSERT_EQ(exits.size(), 1u) << "one exit, for the successful call alone";
  EXPECT_EQ(exits[0].first, 0);
  // The exit comes at least 400 ms after the reply, so the page gets its answer before the shell
  // quits.
  EXPECT_GE(exits[0].second - replied, std::chrono::milliseconds(400));
}

}  // namespace
}  // namespace vesko::shell
