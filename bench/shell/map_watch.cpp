// The start-up benchmark's measuring point for "the window appears": watches
// the display's root window, prints "ready" once it does, then the monotonic
// clock (nanoseconds) when the first top-level window is mapped
// ("mapped <ns>") and ends. Under Xvfb with no window manager, a program's
// window is mapped the moment it shows it.
#include <X11/Xlib.h>
#include <time.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  while (true) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify || event.xmap.override_redirect) continue;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("mapped %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    break;
  }
  XCloseDisplay(display);
  return 0;
}
