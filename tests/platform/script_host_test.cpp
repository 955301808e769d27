/*
 * Tests start_hidden_script, which finds wscript.exe on PATH and starts it detached with //B,
 * //Nologo and the script path. A recording program placed on PATH reports the arguments it got
 * and its session.
 */
#include "platform/script_host.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/recording_program.hpp"
#include "support/temp_dir.hpp"

namespace vesko::platform {
namespace {

using namespace std::chrono_literals;

TEST(ScriptHost, StartsTheHostOnThePathDetachedWithItsThreeArguments) {
  testing::TempDir dir;
  testing::RecordingProgram host(dir / "bin", "wscript.exe");
  // PATH starts with a folder that does not exist, so the search must move past it.
  MapEnvironment env({{"PATH", "/nonexistent:" + host.folder().string()}});
  // A path with spaces and both kinds of quotes must arrive as one unchanged argument.
  const auto script = dir / "a b" / "it's \"quoted\".vbs";

  ASSERT_TRUE(start_hidden_script(script, env).ok());
  auto run = host.wait_for_run(10s);
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->args, (std::vector<std::string>{"//B", "//Nologo", script.string()}));
  // A session of its own: signals to the launcher's group or terminal miss it.
  EXPECT_EQ(run->session_id, run->pid);
  EXPECT_NE(run->session_id, ::getsid(0));
}

TEST(ScriptHost, NoHostOnThePathFailsWithTheSystemsText) {
  testing::TempDir dir;
  MapEnvironment env({{"PATH", dir.path().string()}});
  auto status = start_hidden_script(dir / "x.vbs", env);
  ASSERT_FALSE(status.ok());
  // With no host found, the error is ENOENT's text.
  EXPECT_EQ(status.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vesko::platform
