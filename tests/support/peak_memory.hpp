// The process's peak resident size, started afresh around the work a test
// measures (Linux 4.0 and later: /proc/self/clear_refs and VmHWM).
#pragma once

namespace vesko::testing {

inline constexpr long kMebibyte = 1024 * 1024;

// Starts the peak afresh at the current resident size.
void reset_peak_resident();
// The peak resident size since the last reset, in bytes; -1 when unknown.
long peak_resident_bytes();
// Prints "peak resident memory, {what}: N MiB (N MB)" for the test's log.
void report_peak(const char* what, long bytes);

}  // namespace vesko::testing
