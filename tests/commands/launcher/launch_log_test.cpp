/*
 * Checks the launch log helpers: the header text built from the Java path, arguments and entry
 * counts, the hiding of secret values in that command line, the messages shown when the game
 * process ends, and the log file itself. write_launch_log_header replaces whatever the file held,
 * and append_launch_log adds one line plus a line feed per call. Both leave the file readable and
 * writable by its owner only, even when the file is created by an append.
 */
#include "commands/launcher/launch_log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.hpp"

namespace vesko::launcher {
namespace {

using testing::TempDir;
using Args = std::vector<std::string>;

// The nonce is hidden inside its own -D property while the port property beside it stays visible;
// the token is hidden as the argument after its flag, and the flag itself is kept.
TEST(LaunchLog, HeaderGoldenHidesTokenAndNonce) {
  const Args args = {"-Xmx4096M",
                     "-Dveskonetwork.ipcPort=4000",
                     "-Dveskonetwork.ipcNonce=0123456789abcdef",
                     "-cp",
                     "a.jar;b.jar",
                     "--accessToken",
                     "secret-token",
                     "--userType",
                     "legacy"};
  // 25 and 3 are the classpath and mod counts printed in the header, and the header ends with an
  // empty line.
  EXPECT_EQ(launch_log_header("/usr/bin/java", args, 25, 3),
            "VeskoNetwork Minecraft launch log\n"
            "Java: /usr/bin/java\n"
            "Classpath entries: 25\n"
            "Mod entries: 3\n"
            "Command:\n"
            "/usr/bin/java -Xmx4096M -Dveskonetwork.ipcPort=4000 "
            "-Dveskonetwork.ipcNonce=<redacted> -cp a.jar;b.jar --accessToken <redacted> "
            "--userType legacy\n"
            "\n");
}

// Only the argument after --accessToken is replaced. A flag with nothing after it changes nothing.
// An argument already hidden as a value does not hide the one after it, so x shows. Only the exact
// spelling matches.
TEST(LaunchLog, RedactionTable) {
  struct Case {
    const char* name;
    Args in;
    Args shown;
  } cases[] = {
      {"token at the end hides nothing", {"a", "--accessToken"}, {"a", "--accessToken"}},
      {"two in a row: the second is hidden, the next shown",
       {"--accessToken", "--accessToken", "x"},
       {"--accessToken", "<redacted>", "x"}},
      {"case-sensitive", {"--accesstoken", "x"}, {"--accesstoken", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(displayed_arguments(c.in), c.shown) << c.name;
}

TEST(LaunchLog, CrashMessages) {
  const std::filesystem::path log = "/i/logs/vekso-launcher-minecraft.log";
  EXPECT_EQ(crash_message(0, log), "Minecraft closed. Log: /i/logs/vekso-launcher-minecraft.log");
  EXPECT_EQ(crash_message(1, log),
            "Minecraft crashed or closed (exit code 1). Log: /i/logs/vekso-launcher-minecraft.log");
  // 3221225477 does not fit in a signed 32-bit value, so the cast wraps it to -1073741819, and
  // that is the number printed.
  EXPECT_EQ(crash_message(static_cast<std::int32_t>(3221225477u), log),
            "Minecraft crashed or closed (exit code -1073741819). Log: "
            "/i/logs/vekso-launcher-minecraft.log");
  // With no exit code, the second field is mapped as 128 + 9 = 137.
  EXPECT_EQ(exit_code_of(platform::ExitStatus{std::nullopt, 9}), 137);
  // A failed wait reports its error text in place of an exit code.
  EXPECT_EQ(exit_text(Result<platform::ExitStatus>(fail("boom")), log),
            "Minecraft process error: boom. Log: /i/logs/vekso-launcher-minecraft.log");
}

TEST(LaunchLog, FileIsPrivateReplacedByTheHeaderAndAppendedLineByLine) {
  TempDir dir;
  const auto log = launch_log_path(dir.path());
  testing::write_file(log, "old content\n");
  ::chmod(log.c_str(), 0644);
  write_launch_log_header(log, "java", {"-x"}, 1, 2);
  append_launch_log(log, "[stdout] a");
  // A line that is only the prefix and a trailing space is written as it stands.
  append_launch_log(log, "[stdout] ");
  EXPECT_EQ(testing::read_file(log),
            "VeskoNetwork Minecraft launch log\nJava: java\nClasspath entries: 1\n"
            "Mod entries: 2\nCommand:\njava -x\n\n[stdout] a\n[stdout] \n");
  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A log written by appends alone is private too.
  const auto other = dir / "elsewhere/new.log";
  // The parent folder does not exist yet, so the append has to create it.
  append_launch_log(other, "x");
  ASSERT_EQ(::stat(other.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace vesko::launcher
