/*
 * Decides whether the machine has no usable graphics processor, from an environment override and
 * then a probe of render nodes. choose_webkit_painting uses that answer to request CPU painting
 * from WebKit.
 */
#include "shell/gpu_probe.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace vesko::shell {

bool draws_without_gpu(const platform::Environment& env, const std::filesystem::path& dri_dir) {
  if (auto forced = env.get("LIBGL_ALWAYS_SOFTWARE");
      forced && *forced != "0" && *forced != "false")
    return true;
  std::error_code error;
  // A missing or unreadable directory yields no entries, so the answer is then true.
  for (const auto& entry : std::filesystem::directory_iterator(dri_dir, error)) {
    // Only names that start with renderD are tried, so card0 is skipped.
    if (entry.path().filename().string().rfind("renderD", 0) != 0) continue;
    const int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return false;
    }
  }
  return true;
}

bool choose_webkit_painting() {
  const bool software = draws_without_gpu(platform::ProcessEnvironment::instance());
  if (software) ::setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
  return software;
}

}  // namespace vesko::shell
