/*
 * Tests turning a Java version banner into a major number, and the probe that runs a candidate
 * `java` and accepts it only at major 17 or above. The parser cases fix its rules. It reads only
 * the text after the first lowercase `version "`, and an optional leading plus is allowed. The
 * number ends at a dot, a closing quote or the end of the text, and any other character rejects
 * it. The value must fit in 32 bits unsigned. The probe tests write small shell scripts into a
 * temporary folder and check several things: which output stream decides, that failures answer
 * false, that a hung child is cut off, and that a flood of output is drained with bounded memory.
 */
#include "commands/java_manager/java_version.hpp"

#include <gtest/gtest.h>

#include "support/peak_memory.hpp"
#include "support/temp_dir.hpp"

namespace vesko::java_manager {
namespace {

using namespace std::chrono_literals;

TEST(JavaVersion, MajorVersionFromOutput) {
  // Each case pairs a banner with the expected major; `std::nullopt` means the text is rejected,
  // e.g. "17-ea" fails because '-' ends the digits instead of a dot or quote.
  struct Case {
    const char* output;
    std::optional<std::uint32_t> major;
  } cases[] = {
      {"openjdk version \"17.0.8\" 2023-07-18\nOpenJDK Runtime", 17},
      {"java version \"21\"", 21},
      {"version \"+17.1\"", 17},
      {"version \"1.8.0_381\"", 1},
      {"version \"17-ea\"", std::nullopt},
      {"version \"\"", std::nullopt},
      {"version \"+\"", std::nullopt},
      {"version \"-17\"", std::nullopt},
      {"version \"4294967296\"", std::nullopt},
      {"version \"4294967295\"", 4294967295u},
      {"version \"22", 22},  // no closing quote: up to the end
      {"Version \"17\"", std::nullopt},
      {"version 17", std::nullopt},
      {"", std::nullopt},
      {"version \"1.8\" then version \"21\"", 1},  // the first occurrence decides
  };
  // The banner is streamed into the failure message so a failing row can be found among the cases.
  for (const auto& c : cases) EXPECT_EQ(java_major_version(c.output), c.major) << c.output;
}

// Each test gets its own temporary folder, so scripts written under the same name by different
// tests never meet.
class JavaProbe : public ::testing::Test {
 protected:
  std::filesystem::path fake_java(const std::string& name, const std::string& body) {
    auto path = dir_ / name;
    // The script gets a shebang line so the probe can run it directly. The final `true` is the
    // same flag the set-up tests pass as their `executable` field.
    testing::write_file(path, "#!/bin/sh\n" + body + "\n", true);
    return path;
  }
  testing::TempDir dir_;
};

// Standard output decides whenever it holds a banner, even with a non-zero exit and even when
// standard error names a newer version. For example, "stdout-old-stderr-new" is rejected on
// stdout's 1.8. The "argument" row shows the probe passes `-version` as the first argument.
TEST_F(JavaProbe, ReadsEitherStreamStandardOutputFirst) {
  struct Case {
    const char* name;
    const char* script;
    bool accepted;
  } cases[] = {
      {"stderr-17", "echo 'openjdk version \"17.0.8\"' >&2", true},
      {"stdout-21-exit-1", "echo 'java version \"21\"'; exit 1", true},
      {"old", "echo 'java version \"1.8.0_381\"' >&2", false},
      {"ea", "echo 'openjdk version \"17-ea\"' >&2", false},
      {"stdout-old-stderr-new", "echo 'version \"1.8\"'; echo 'version \"21\"' >&2", false},
      {"stdout-new-stderr-old", "echo 'version \"1.8\"' >&2; echo 'version \"21\"'", true},
      {"silent", "exit 0", false},
      {"argument", "[ \"$1\" = -version ] && echo 'version \"17\"'", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_java_17_or_newer(fake_java(c.name, c.script)), c.accepted) << c.name;
  }
}

// A non-executable file, a missing path and a folder all answer false; none of them is reported as
// an error.
TEST_F(JavaProbe, ProblemsAnswerFalse) {
  testing::write_file(dir_ / "plain", "version \"17\"");
  EXPECT_FALSE(is_java_17_or_newer(dir_ / "plain"));
  EXPECT_FALSE(is_java_17_or_newer(dir_ / "missing"));
  EXPECT_FALSE(is_java_17_or_newer(dir_.path()));
}

// The script prints an acceptable banner and then hangs, yet the answer is false: a banner counts
// only if the child ends within the 300 ms limit. The 5 s bound stays far below the script's 30 s
// sleep.
TEST_F(JavaProbe, HungJavaIsCutOffAtTheLimit) {
  auto hung = fake_java("hung", "echo 'version \"17\"'; exec sleep 30");
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(is_java_17_or_newer(hung, 300ms));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(JavaProbe, AFloodOfOutputIsDrainedButNotKept) {
  // The version line first, then 300 MB: read to the end, kept only in part.
  auto flood = fake_java("flood",
                         "echo 'openjdk version \"17.0.8\"' >&2\n"
                         "head -c 300000000 /dev/zero >&2; head -c 300000000 /dev/zero");
  // The peak is reset first so the figure covers only this probe, not earlier tests in the
  // process.
  testing::reset_peak_resident();
  EXPECT_TRUE(is_java_17_or_newer(flood));
  const long peak = testing::peak_resident_bytes();
  testing::report_peak("version probe of a program printing 600 MB", peak);
  // Two 300 MB streams must be read to their end so the child can finish, while less than 32 MiB
  // stays resident.
  EXPECT_LT(peak, 32 * testing::kMebibyte);
}

// Depends on the machine running the tests having Java 17 or newer at this path.
TEST(JavaProbeReal, ThisMachinesJava17IsAccepted) {
  EXPECT_TRUE(is_java_17_or_newer("/usr/bin/java"));
}

}  // namespace
}  // namespace vesko::java_manager
