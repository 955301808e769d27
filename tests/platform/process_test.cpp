/*
 * Tests the process layer. run_captured runs a program to the end with a time limit and an
 * optional cap on the bytes kept from each stream. ChildProcess starts a program and lets the
 * caller read its output by lines or chunks, take a stream's descriptor, wait, and kill.
 * LineSplitter cuts output into lines across chunk boundaries. The tests cover start failures,
 * arguments passed without a shell, a replaced environment, the working folder, and killing a
 * whole process group.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "support/temp_dir.hpp"

namespace vesko::platform {
namespace {

using namespace std::chrono_literals;

// No environment and no working folder are given, so the child gets the defaults.
ProcessSpec shell(std::string script) {
  return ProcessSpec{"/bin/sh", {"-c", std::move(script)}, std::nullopt, std::nullopt};
}

TEST(Process, CapturesBothStreamsAndExitCode) {
  auto out = run_captured(shell("echo out; echo err >&2; exit 3"), 10s);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->standard_output, "out\n");
  EXPECT_EQ(out->standard_error, "err\n");
  EXPECT_EQ(out->exit.code, 3);
  // A normal exit describes itself as its exit code.
  EXPECT_EQ(out->exit.describe(), "exit code 3");
}

TEST(Process, DrainsBothPipesTogether) {
  // A reader taking one pipe after the other would stall on the full second pipe.
  auto out = run_captured(
      shell("head -c 1000000 /dev/zero >&2; head -c 700000 /dev/zero; echo end >&2"), 20s);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->standard_output.size(), 700000u);
  EXPECT_EQ(out->standard_error.size(), 1000004u);
}

TEST(Process, KeepsTheFirstBytesOfEachStreamAndDrainsTheRest) {
  auto out =
      run_captured(shell("printf head; head -c 3000000 /dev/zero; printf err >&2; exit 4"), 20s, 6);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->standard_output, std::string("head") + std::string(2, '\0'));
  EXPECT_EQ(out->standard_error, "err");
  EXPECT_EQ(out->exit.code, 4);
}

TEST(Process, ArgumentsReachTheProgramVerbatim) {
  // printf reuses "%s|" for each argument, so the empty one still adds "|". $HOME is not expanded,
  // since no shell is involved.
  ProcessSpec request{"/usr/bin/printf", {"%s|", "a b", "$HOME", "x;y", "'q\"", ""}, {}, {}};
  auto out = run_captured(request, 10s);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->standard_output, "a b|$HOME|x;y|'q\"||");
}

TEST(Process, EnvironmentWorkingDirectoryAndEmptyInput) {
  testing::TempDir dir;
  auto request = shell("cat; echo \"[$FOO][$HOME]\"; pwd");
  // The environment is replaced, not added to, so HOME is empty inside. cat ends at once because
  // the child's input is empty.
  request.environment = std::vector<std::string>{"FOO=bar baz"};
  request.working_dir = dir.path();
  auto out = run_captured(request, 10s);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->standard_output, "[bar baz][]\n" + dir.path().string() + "\n");
}

TEST(Process, ARelativeProgramIsFoundFromOurFolderNotTheWorkingFolder) {
  testing::TempDir dir;
  testing::write_file(dir / "bin/tool", "#!/bin/sh\necho \"$0\"; pwd\n", true);
  std::filesystem::create_directories(dir / "work");
  // "bin/tool" names nothing inside "work".
  testing::InFolder here(dir.path());
  // The relative program is resolved from the current folder set by InFolder, while the child runs
  // in work. $0 shows the full path.
  auto out = run_captured(ProcessSpec{"bin/tool", {}, {}, dir / "work"}, 10s);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out->standard_output,
            (dir / "bin/tool").string() + "\n" + (dir / "work").string() + "\n");
}

TEST(Process, StartFailuresCarryTheSystemText) {
  testing::TempDir dir;
  testing::write_file(dir / "not-executable", "#!/bin/sh\necho hi\n");
  struct Case {
    std::filesystem::path program;
    const char* text;
  } cases[] = {{dir / "missing", "No such file or directory (os error 2)"},
               {dir / "not-executable", "Permission denied (os error 13)"},
               {dir.path(), "Permission denied (os error 13)"}};
  for (const auto& c : cases) {
    auto out = run_captured(ProcessSpec{c.program, {}, {}, {}}, 10s);
    ASSERT_FALSE(out.ok()) << c.program;
    EXPECT_EQ(out.error(), c.text) << c.program;
  }
}

TEST(Process, TimeLimitKillsTheWholeGroup) {
  // The background sleep keeps the pipes open after the shell is gone; the
  // limit still ends the call, and the group kill takes the sleep with it.
  auto started = std::chrono::steady_clock::now();
  auto out = run_captured(shell("sleep 30 & exec sleep 30"), 300ms);
  ASSERT_FALSE(out.ok());
  // The 300 ms limit is reported in whole seconds, as 1.
  EXPECT_EQ(out.error(), "timed out after 1 seconds");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(Process, LinesStreamWhileAnotherThreadAwaitsTheExit) {
  // "a\r\n" gives "a" without the carriage return. The final "c" has no line feed but is still
  // reported when output ends.
  auto child = ChildProcess::start(shell("printf 'a\\r\\nb\\n'; printf 'e1\\n' >&2; printf c"));
  ASSERT_TRUE(child.ok()) << child.error();
  auto process = *child;
  std::optional<Result<ExitStatus>> exit;
  // wait runs on a second thread while this one reads lines, so both must be able to proceed at
  // once.
  std::thread waiter([&] { exit = process->wait(); });
  std::vector<std::string> out_lines, err_lines;
  EXPECT_TRUE(process->drain_lines([&](OutputStream s, std::string_view line) {
    (s == OutputStream::standard_output ? out_lines : err_lines).emplace_back(line);
  }));
  waiter.join();
  EXPECT_EQ(out_lines, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(err_lines, (std::vector<std::string>{"e1"}));
  ASSERT_TRUE(exit && exit->ok());
  EXPECT_TRUE((*exit)->success());
  // Waiting again answers the same status; killing a reaped process does nothing.
  process->kill();
  EXPECT_EQ(process->wait()->code, 0);
}

TEST(Process, KillEndsARunningProcess) {
  auto child = ChildProcess::start(shell("exec sleep 30"));
  ASSERT_TRUE(child.ok()) << child.error();
  // While the child runs, wait_for gives no status after 50 ms.
  EXPECT_FALSE((*child)->wait_for(50ms).has_value());
  (*child)->kill();
  auto exit = (*child)->wait();
  ASSERT_TRUE(exit.ok());
  // A process ended by a signal has no exit code, and describes itself by the signal.
  EXPECT_FALSE(exit->code.has_value());
  EXPECT_EQ(exit->describe(), "signal 9");
}

TEST(Process, TakeOutputHandsOneStreamToTheCaller) {
  auto child = ChildProcess::start(shell("echo out; echo err >&2"));
  ASSERT_TRUE(child.ok()) << child.error();
  // After the caller takes a stream's descriptor, a second take gets -1. drain then reports only
  // standard error.
  int fd = (*child)->take_output(OutputStream::standard_output);
  ASSERT_GE(fd, 0);
  EXPECT_EQ((*child)->take_output(OutputStream::standard_output), -1);
  std::string taken;
  char buffer[64];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) taken.append(buffer, n);
  ::close(fd);
  std::string drained;
  (*child)->drain([&](OutputStream stream, std::string_view data) {
    EXPECT_EQ(stream, OutputStream::standard_error);
    drained.append(data);
  });
  EXPECT_EQ(taken, "out\n");
  EXPECT_EQ(drained, "err\n");
  EXPECT_TRUE((*child)->wait()->success());
}

TEST(LineSplitter, JoinsLinesAcrossChunks) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  auto keep = [&](std::string_view l) { lines.emplace_back(l); };
  // "c\r" and the following "\n" arrive in different chunks but still end "abc" without the
  // carriage return. "\n\n" gives an empty line. "tail\r", flushed by finish, keeps its carriage
  // return.
  for (std::string_view chunk : {"ab", "c\r", "\nd\n\n", "tail\r"}) splitter.feed(chunk, keep);
  splitter.finish(keep);
  // Only a line feed takes a carriage return with it.
  EXPECT_EQ(lines, (std::vector<std::string>{"abc", "d", "", "tail\r"}));
}

}  // namespace
}  // namespace vesko::platform
