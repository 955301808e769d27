/*
 * Tests the launcher self-update: choosing the installer's file name from its URL, the exact
 * VBScript that runs it, the HTTP client settings, and the whole download_launcher_update flow
 * against a fake server. The fixture sends TMPDIR and PATH through a MapEnvironment, so the
 * per-user update folder sits inside a scratch folder and "wscript.exe" resolves to a
 * RecordingProgram. The exit callback arrives on another thread, so it records its code and time
 * under a mutex. Each test then checks the files left in the folder, the request sent, the
 * progress events, whether the host ran, and whether and when an exit was asked for.
 */
#include "commands/downloader/launcher_update.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "commands/downloader/download_test_support.hpp"
#include "fakes/fake_server.hpp"
#include "support/recording_program.hpp"
#include "support/temp_dir.hpp"

namespace vesko::downloader {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using fakes::Reply;
using test::sha1_of;

// Casting to unsigned char keeps std::toupper defined for bytes above 127; tests use the result to
// show that a SHA-1 given in upper case is still accepted.
std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The error_code overload turns a missing folder into an empty list instead of an exception, which
// the failure cases rely on when they expect nothing on disk.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The last segment is kept only when it ends in ".exe" or ".msi" in any case, with the query
// dropped. A backslash, a drive colon, a newline or a DEL byte gives the fallback name, while
// spaces and quotes survive. A URL with no "/" is taken whole.
TEST(LauncherUpdateName, TakenFromTheLastSegmentWhenItIsAnInstaller) {
  struct Case {
    const char* url;
    const char* name;
  } cases[] = {
      {"https://h/dl/Setup.EXE?x=1", "Setup.EXE"},
      {"https://h/dl/Setup.EXE?from=/z", "vesko-launcher-update.exe"},  // the last "/" of all
      {"https://h/dl/pack.msi", "pack.msi"},
      {"https://h/dl/Pack.MsI?", "Pack.MsI"},
      {"https://h/x.exe/download", "vesko-launcher-update.exe"},
      {"https://h/dl/launcher.zip", "vesko-launcher-update.exe"},
      {"https://h/dl/", "vesko-launcher-update.exe"},
      {"https://h/dl/.exe", ".exe"},
      {"https://h/dl/exe", "vesko-launcher-update.exe"},
      {"https://h/dl/..\\..\\evil.exe", "vesko-launcher-update.exe"},
      {"https://h/dl/C:evil.exe", "vesko-launcher-update.exe"},
      {"https://h/dl/a\nb.exe", "vesko-launcher-update.exe"},
      {"https://h/dl/a\x7f.exe", "vesko-launcher-update.exe"},
      {"setup.exe", "setup.exe"},
      {"https://h/dl/my setup \"1\".exe", "my setup \"1\".exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(installer_file_name(c.url), c.name) << c.url;
}

// The script is compared whole, so any change to update_script_text must change this literal as
// well. Quotes in the installer path come out doubled, which is how a VBScript string literal
// holds a quote.
TEST(LauncherUpdateScript, IsByteForByteWithTheInstallerAsAStringLiteral) {
  const std::string expected = R"vbs(Option Explicit
Dim shell, fso, installer, commandLine, localAppData, launcher
Set shell = CreateObject("WScript.Shell")
Set fso = CreateObject("Scripting.FileSystemObject")
installer = "/tmp/vesko-launcher-updates/my ""new"" setup.exe"
WScript.Sleep 1200
If LCase(Right(installer, 4)) = ".msi" Then
  commandLine = "msiexec.exe /i " & Quote(installer) & " /qn /norestart"
Else
  commandLine = Quote(installer) & " /S"
End If
shell.Run commandLine, 0, True
localAppData = shell.ExpandEnvironmentStrings("%LOCALAPPDATA%")
RunFirstExisting Array( _
  localAppData & "\vesko-launcher\vesko-launcher.exe", _
  localAppData & "\vekso\vekso.exe", _
  localAppData & "\vekso\vekso-launcher.exe", _
  localAppData & "\vekso-launcher\vekso-launcher.exe" _
)

Function Quote(value)
  Quote = Chr(34) & value & Chr(34)
End Function

Sub RunFirstExisting(paths)
  Dim path
  For Each path In paths
    If fso.FileExists(path) Then
      shell.Run Quote(path), 1, False
      Exit Sub
    End If
  Next
End Sub
)vbs";
  const std::string script = update_script_text("/tmp/vesko-launcher-updates/my \"new\" setup.exe");
  EXPECT_EQ(script, expected);
  // Counting exactly 33 newlines, with no carriage return anywhere, pins both the trailing newline
  // and the LF-only line endings.
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 33);
  EXPECT_EQ(script.find('\r'), std::string::npos);
}

// The whole settings value is compared, so any change to the shared launcher_update_client must be
// made here too.
TEST(LauncherUpdateClient, SettingsOfTheUpdateDownload) {
  EXPECT_EQ(net::launcher_update_client,
            (net::ClientSettings{"VeskoNetwork-Launcher/" + std::string(kLauncherVersion),
                                 std::nullopt, 180s, 10}));
}

class LauncherUpdate : public ::testing::Test {
 protected:
  // dir_ is declared before host_, so the scratch folder exists when the recording program is
  // placed in its "bin" folder; use_temp_folder then puts that folder on PATH.
  LauncherUpdate() : host_(dir_ / "bin", "wscript.exe") { use_temp_folder("tmp"); }
  // A started update still has its host run and its exit to come: both must
  // land while this test's folder and recorder exist.
  ~LauncherUpdate() override {
    // A started update still owes a host run and an exit, and its callback captures this fixture.
    // Waiting up to 5 s keeps both from landing after teardown without letting a lost exit hang
    // the run.
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline &&
           (static_cast<int>(exits().size()) < started_ || host_.runs() < started_)) {
      std::this_thread::sleep_for(10ms);
    }
  }

  // Points the system's temporary folder at `name` inside this test's folder.
  void use_temp_folder(const std::string& name) {
    // Moving temp_ moves folder() as well, so a loop can give each case a fresh, empty update
    // folder. Resetting PATH here also undoes a test that pointed it elsewhere.
    temp_ = dir_ / name;
    env_.set("TMPDIR", temp_.string());
    env_.set("PATH", host_.folder().string());
  }
  // The current user's own update folder.
  fs::path folder() const {
    // Adding the effective uid gives each user on a machine a folder of their own.
    return temp_ / ("vesko-launcher-updates-" + std::to_string(::geteuid()));
  }

  Result<std::string> update(const std::string& url, std::optional<std::string> sha1 = {}) {
    UpdateApp app{events_, env_, [this](int code) { record_exit(code); }, client_};
    auto out = download_launcher_update(app, url, sha1);
    // The time is taken after the call returns; the exit delay is measured from it.
    replied_ = Clock::now();
    // Only successful updates are counted, and teardown waits for exactly that many runs and
    // exits.
    if (out.ok()) ++started_;
    return out;
  }
  void record_exit(int code) {
    std::lock_guard lock(mutex_);
    exits_.push_back({code, Clock::now()});
  }
  std::vector<std::pair<int, Clock::time_point>> exits() {
    std::lock_guard lock(mutex_);
    return exits_;
  }
  std::vector<std::string> payloads() const { return test::progress_payloads(events_); }

  testing::TempDir dir_;
  testing::RecordingProgram host_;
  fs::path temp_;
  platform::MapEnvironment env_;
  fakes::FakeServer server_;
  RecordingEventSink events_;
  net::ClientSettings client_ = net::launcher_update_client;
  Clock::time_point replied_;
  int started_ = 0;
  std::mutex mutex_;
  std::vector<std::pair<int, Clock::time_point>> exits_;
};

// The installer name "Setup.EXE" is already taken by a stale file and the folder is 0755. The URL
// and the hash are padded and the hash is upper-cased, so the test shows trimming, overwriting and
// tightening of permissions all at once.
TEST_F(LauncherUpdate, DownloadsChecksStartsTheHostAndExitsHalfASecondAfterTheReply) {
  const std::string body(300000, 'i');
  server_.on("GET", "/dl/Setup.EXE", Reply::text(200, body));
  testing::write_file(folder() / "Setup.EXE", "an earlier installer");
  ::chmod(folder().c_str(), 0755);

  // The query is kept in the request target but not in the file name.
  auto path = update("  " + server_.base() + "/dl/Setup.EXE?channel=1\n",
                     " " + upper(sha1_of(body)) + "\t");
  ASSERT_TRUE(path.ok()) << path.error();
  const fs::path installer = folder() / "Setup.EXE";
  const fs::path script = folder() / "vesko-launcher-update.vbs";
  EXPECT_EQ(*path, installer.string());
  EXPECT_EQ(testing::read_file(installer), body);
  EXPECT_EQ(testing::read_file(script), update_script_text(installer.string()));
  EXPECT_EQ(names_in(folder()),
            (std::vector<std::string>{"Setup.EXE", "vesko-launcher-update.vbs"}));
  struct stat st {};
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  // The 0755 set above is brought back to 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/dl/Setup.EXE?channel=1");
  EXPECT_EQ(requests[0].header("user-agent"),
            "VeskoNetwork-Launcher/" + std::string(kLauncherVersion));
  auto events = payloads();
  ASSERT_FALSE(events.empty());
  // With a length header, the last event reports all 300000 bytes in both fields.
  EXPECT_EQ(events.back(), R"({"downloaded_bytes":300000,"total_bytes":300000})");

  auto run = host_.wait_for_run(10s);
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->args, (std::vector<std::string>{"//B", "//Nologo", script.string()}));

  // The exit is asked for later, not during the call.
  EXPECT_TRUE(exits().empty()) << "no exit before the delay";
  const auto deadline = Clock::now() + 3s;
  while (exits().empty() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  // The extra pause leaves room for a second exit, so the count of one below is meaningful.
  std::this_thread::sleep_for(100ms);  // room for a second request, which must not come
  auto asked = exits();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, 0);
  // The 450–1000 ms window brackets the half-second delay measured from the reply, allowing for
  // scheduling slack.
  const auto delay = asked[0].second - replied_;
  EXPECT_GE(delay, 450ms);
  EXPECT_LE(delay, 1000ms);
}

// A non-breaking space is trimmed like any other. An empty or blank hash counts as a mismatch, not
// as "no check", and so does a 39-character prefix. The error repeats the value as given and shows
// the lower-case actual hash.
TEST_F(LauncherUpdate, Sha1IsCheckedTrimmedAndLowerCasedWheneverGiven) {
  const std::string body = "installer bytes";
  const std::string good = sha1_of(body);
  const std::string other = sha1_of("something else");
  server_.on("GET", "/setup.exe", Reply::text(200, body));
  struct Case {
    const char* name;
    std::optional<std::string> sha1;
    bool ok;
  } cases[] = {
      {"lower", good, true},
      {"upper and padded", "\u00a0 " + upper(good) + " \n", true},
      {"absent", std::nullopt, true},
      {"empty", "", false},
      {"blank", " \t ", false},
      {"mismatch", " " + upper(other) + " ", false},
      {"prefix only", good.substr(0, 39), false},
  };
  int started = 0;
  for (const auto& c : cases) {
    use_temp_folder(c.name);
    auto path = update(server_.base() + "/setup.exe", c.sha1);
    if (c.ok) {
      ++started;
      ASSERT_TRUE(path.ok()) << c.name << ": " << path.error();
      EXPECT_EQ(testing::read_file(folder() / "setup.exe"), body) << c.name;
      EXPECT_TRUE(fs::exists(folder() / "vesko-launcher-update.vbs")) << c.name;
    } else {
      ASSERT_FALSE(path.ok()) << c.name;
      EXPECT_EQ(path.error(),
                "SHA1 mismatch for launcher update: expected " + *c.sha1 + ", got " + good);
      EXPECT_TRUE(names_in(folder()).empty()) << c.name << ": no installer, no script";
    }
  }
  // The 700 ms wait outlasts the half-second exit delay, so every started update has run its host
  // and exited before the counts are checked.
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(host_.runs(), started);
  EXPECT_EQ(static_cast<int>(exits().size()), started);
}

// A chunked reply behind a redirect: total_bytes stays 0 in every event. The requested segment
// "go" is not an installer name, so the fallback name is used.
TEST_F(LauncherUpdate, ABodyWithoutLengthReportsTotalZero) {
  Reply reply = Reply::text(200, std::string(200000, 'c'));
  reply.chunked = true;
  server_.on("GET", "/latest", reply);
  server_.on("GET", "/go", Reply::redirect("/latest"));
  auto path = update(server_.base() + "/go");
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, (folder() / "vesko-launcher-update.exe").string());
  auto events = payloads();
  ASSERT_FALSE(events.empty());
  for (const auto& e : events) EXPECT_NE(e.find(R"("total_bytes":0})"), std::string::npos) << e;
  EXPECT_EQ(events.back(), R"({"downloaded_bytes":200000,"total_bytes":0})");
}

TEST_F(LauncherUpdate, FailuresSayWhatWentWrongLeaveNoInstallerAndNeverExit) {
  const std::string body(100000, 'b');
  server_.on("GET", "/gone.exe", Reply::text(404, "<html>not here</html>"));
  server_.on("GET", "/odd.exe", Reply::text(599, ""));
  Reply cut = Reply::text(200, body);
  cut.cut_after = 30000;
  server_.on("GET", "/cut.exe", cut);
  Reply slow = Reply::text(200, body);
  slow.cut_after = 30000;
  slow.stall_after_cut = 5s;
  server_.on("GET", "/slow.exe", slow);
  fakes::RefusedPort refused;
  // client_ is this fixture's own copy, and a 700 ms total timeout is far shorter than the 5 s
  // stall in "/slow.exe".
  client_.total_timeout = 700ms;

  struct Case {
    const char* name;
    std::string url;
    std::string error;
  } cases[] = {
      {"blank", " \t\u3000 ", "Launcher update URL is empty."},
      {"404", server_.base() + "/gone.exe",
       "Failed to download launcher update (HTTP 404 Not Found)"},
      {"599", server_.base() + "/odd.exe",
       "Failed to download launcher update (HTTP 599 <unknown status code>)"},
      {"refused", refused.base() + "/setup.exe",
       "Network error downloading launcher update: error sending request for url (" +
           refused.base() + "/setup.exe)"},
      {"not http", "file:///etc/passwd.exe",
       "Network error downloading launcher update: builder error for url "
       "(file:///etc/passwd.exe)"},
      {"cut body", server_.base() + "/cut.exe", "request or response body error"},
      {"total timeout", server_.base() + "/slow.exe", "request or response body error"},
  };
  for (const auto& c : cases) {
    use_temp_folder(c.name);
    // The hash of the full body is supplied, so the cut and timed-out cases fail on transport and
    // not on the hash check.
    auto path = update(c.url, sha1_of(body));
    ASSERT_FALSE(path.ok()) << c.name;
    EXPECT_EQ(path.error(), c.error) << c.name;
    EXPECT_TRUE(names_in(folder()).empty()) << c.name;
  }
  // A blank address is rejected before the update folder is made.
  EXPECT_FALSE(fs::exists(dir_ / "blank")) << "a blank address creates no folder";
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(host_.runs(), 0);
  EXPECT_TRUE(exits().empty());
}

// Once the download has succeeded, a later failure leaves the installer in place. An unwritable
// script, a host missing from PATH, and an update folder that is a symbolic link each return an
// error, and none of them runs the host or exits.
TEST_F(LauncherUpdate, AfterTheDownloadFailuresKeepTheInstallerAndNeverExit) {
  server_.on("GET", "/setup.exe", Reply::text(200, "installer"));
  const std::string url = server_.base() + "/setup.exe";

  use_temp_folder("script is a folder");
  fs::create_directories(folder() / "vesko-launcher-update.vbs");
  auto path = update(url);
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(), "Could not write silent update script: Is a directory (os error 21)");
  EXPECT_EQ(testing::read_file(folder() / "setup.exe"), "installer");

  use_temp_folder("no host");
  // This overrides the PATH that use_temp_folder has just set, so "wscript.exe" cannot be found.
  env_.set("PATH", (dir_ / "empty").string());
  path = update(url);
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(),
            "Could not start hidden launcher installer: No such file or directory (os error 2)");
  EXPECT_EQ(names_in(folder()),
            (std::vector<std::string>{"setup.exe", "vesko-launcher-update.vbs"}));

  use_temp_folder("linked");
  fs::create_directories(dir_ / "elsewhere");
  // temp_ must exist before the symbolic link can be created inside it.
  fs::create_directories(temp_);
  fs::create_directory_symlink(dir_ / "elsewhere", folder());
  path = update(url);
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(),
            "Refusing to use the folder " + folder().string() + ": it is a symbolic link");
  // Refusing the link means nothing reaches the folder it points to.
  EXPECT_TRUE(names_in(dir_ / "elsewhere").empty());

  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(host_.runs(), 0);
  EXPECT_TRUE(exits().empty());
}

TEST_F(LauncherUpdate, EachUserOfAMachineUpdatesInAFolderOfTheirOwn) {
  server_.on("GET", "/setup.exe", Reply::text(200, "installer"));
  // What other users' updates left in the shared temporary folder: one under
  // the name all users once shared, one under another user's own name.
  const fs::path others[] = {temp_ / "vesko-launcher-updates",
                             temp_ / ("vesko-launcher-updates-" + std::to_string(::geteuid() + 1))};
  for (const auto& other : others) {
    fs::create_directories(other);
    testing::write_file(other / "setup.exe", "theirs");
    ::chmod(other.c_str(), 0700);
    // When the test runs as root, the other folders are handed to a different owner, so they are
    // not the current user's own folders.
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(other.c_str(), 65534, 65534), 0);
    }
  }
  auto path = update(server_.base() + "/setup.exe");
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, (folder() / "setup.exe").string());
  EXPECT_EQ(testing::read_file(folder() / "setup.exe"), "installer");
  struct stat st {};
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The update folder is owned by the effective user, and what other users left stays untouched.
  EXPECT_EQ(st.st_uid, ::geteuid());
  for (const auto& other : others) {
    EXPECT_EQ(names_in(other), (std::vector<std::string>{"setup.exe"})) << other;
    EXPECT_EQ(testing::read_file(other / "setup.exe"), "theirs") << other;
  }
}

}  // namespace
}  // namespace vesko::downloader
