/*
 * Reads and resets the kernel's peak resident size through /proc/self, and prints it for the log.
 */
#include "support/peak_memory.hpp"

#include <cstdio>
#include <fstream>
#include <string>

namespace vesko::testing {

void reset_peak_resident() {
  // Writing 5 to clear_refs sets the VmHWM peak back to the current resident size.
  std::ofstream("/proc/self/clear_refs") << "5";
}

long peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // VmHWM is given in kB, so 2048 becomes 2 097 152 bytes; with no such line the result is -1.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  }
  return -1;
}

void report_peak(const char* what, long bytes) {
  std::printf("peak resident memory, %s: %.1f MiB (%.1f MB)\n", what,
              static_cast<double>(bytes) / kMebibyte, static_cast<double>(bytes) / 1e6);
}

}  // namespace vesko::testing
