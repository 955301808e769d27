// Whether the web view can draw with a graphics processor. Without one every
// frame of the page is drawn by the processor, so the page keeps its endless
// animations at rest (it learns the answer through the rendering script of
// bridge_script.hpp). No GTK here.
#pragma once

#include <filesystem>

#include "platform/environment.hpp"

namespace vesko::shell {

// True when Mesa is told to draw in software (LIBGL_ALWAYS_SOFTWARE set to
// anything but "0" or "false") or when no render node of a graphics device
// under `dri_dir` can be opened for reading and writing.
bool draws_without_gpu(const platform::Environment& env,
                       const std::filesystem::path& dri_dir = "/dev/dri");

}  // namespace vesko::shell
