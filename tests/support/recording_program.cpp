#include "support/recording_program.hpp"

#include <sstream>
#include <thread>

#include "support/temp_dir.hpp"

namespace vesko::testing {

namespace fs = std::filesystem;

namespace {

// Each run writes "<name>.run-<pid>" in its folder: the arguments, each
// ended by a NUL, then the process id and the session id on a line. The
// record is renamed into place only when complete.
constexpr const char* kScript = R"sh(#!/bin/sh
record="$(dirname "$0")/$(basename "$0").run-$$"
{
  printf '%s\0' "$@"
  printf '%s %s\n' "$$" "$(cut -d')' -f2 /proc/$$/stat | cut -d' ' -f5)"
} > "$record.tmp"
mv "$record.tmp" "$record"
)sh";

// Half-written ".tmp" files are skipped; an unreadable folder leaves ec set and yields an empty
// list. The order is whatever the directory iterator gives.
std::vector<fs::path> records(const fs::path& folder, const std::string& name) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with(name + ".run-") && !file.ends_with(".tmp")) found.push_back(entry.path());
  }
  return found;
}

}  // namespace

RecordingProgram::RecordingProgram(fs::path folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)) {
  // Marked executable so a PATH lookup by name can start it.
  write_file(folder_ / name_, kScript, true);
}

int RecordingProgram::runs() const {
  return static_cast<int>(records(folder_, name_).size());
}

std::optional<ProgramRun> RecordingProgram::wait_for_run(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    auto found = records(folder_, name_);
    if (!found.empty()) {
      const std::string text = read_file(found.front());
      // tail is the first index after the last NUL. For "a\0bc\0123 45\n" last_nul is 4 and tail
      // is 5, so the arguments are "a" and "bc" and the ids read "123 45". With no arguments there
      // is no NUL and tail is 0.
      const auto last_nul = text.rfind('\0');
      const std::size_t tail = last_nul == std::string::npos ? 0 : last_nul + 1;
      ProgramRun run;
      for (std::size_t start = 0; start < tail;) {
        const auto end = text.find('\0', start);
        run.args.push_back(text.substr(start, end - start));
        start = end + 1;
      }
      std::istringstream ids(text.substr(tail));
      ids >> run.pid >> run.session_id;
      return run;
    }
    // The deadline is checked only after a look, so even a zero timeout checks once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace vesko::testing
