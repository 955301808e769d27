// Whether the web view can draw with a graphics processor. Without one every
// frame of the page is drawn by the processor, so the page keeps its endless
// animations at rest (it learns the answer through the rendering script of
// bridge_script.hpp), and WebKit is told how to paint. No GTK here.
#pragma once

#include <filesystem>

#include "platform/environment.hpp"

namespace vesko::shell {

// True when Mesa is told to draw in software (LIBGL_ALWAYS_SOFTWARE set to
// anything but "0" or "false") or when no render node of a graphics device
// under `dri_dir` can be opened for reading and writing.
bool draws_without_gpu(const platform::Environment& env,
                       const std::filesystem::path& dri_dir = "/dev/dri");

// Without a graphics processor WebKit would paint the page's tiles through
// Mesa's software renderer, whose textures and caches cost about 80 MiB more
// at rest than its own processor painting of the same pixels: when
// draws_without_gpu (the process's environment, /dev/dri), sets
// WEBKIT_SKIA_ENABLE_CPU_RENDERING=1 in this process's environment, keeping a
// value the user set. Call before the web process starts (it inherits the
// environment). Answers draws_without_gpu.
bool choose_webkit_painting();

}  // namespace vesko::shell
