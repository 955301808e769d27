/*
 * Runs draws_without_gpu over a table of fake device folders and environment values. Software
 * drawing (true) is expected unless a renderD node is present. LIBGL_ALWAYS_SOFTWARE set to "1" or
 * "true" forces true even when a render node exists, while "0" or "false" leaves the decision to
 * the device check.
 */
#include "shell/gpu_probe.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"

namespace vesko::shell {
namespace {

struct Case {
  const char* name;
  const char* software_env;  // LIBGL_ALWAYS_SOFTWARE, or null when unset
  std::vector<const char*> device_files;
  bool dri_dir_exists;
  bool expected;
};

TEST(GpuProbe, SoftwareWithoutAnOpenableRenderNodeOrWhenMesaIsTold) {
  const Case cases[] = {
      {"a render node", nullptr, {"card0", "renderD128"}, true, false},
      {"only a display node", nullptr, {"card0"}, true, true},
      {"an empty device folder", nullptr, {}, true, true},
      {"no device folder (container, Xvfb)", nullptr, {}, false, true},
      {"Mesa told to draw in software", "1", {"renderD128"}, true, true},
      {"Mesa told so with true", "true", {"renderD128"}, true, true},
      {"Mesa's setting off", "0", {"renderD128"}, true, false},
      {"Mesa's setting off by word", "false", {"renderD128"}, true, false},
  };
  for (const Case& c : cases) {
    vesko::testing::TempDir dir;
    const auto dri = dir / "dri";
    // When dri_dir_exists is false the folder is never created, which matches a container or Xvfb.
    if (c.dri_dir_exists) std::filesystem::create_directories(dri);
    // Empty regular files stand in for the device nodes.
    for (const char* file : c.device_files) std::ofstream(dri / file) << "";
    platform::MapEnvironment env;
    // A MapEnvironment keeps the real process environment out of the result.
    if (c.software_env) env.set("LIBGL_ALWAYS_SOFTWARE", c.software_env);
    EXPECT_EQ(draws_without_gpu(env, dri), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vesko::shell
