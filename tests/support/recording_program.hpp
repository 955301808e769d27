// A stand-in for an outside program that records how it was started: its
// arguments and its session. Put its folder on PATH and start it by name.
//
//   RecordingProgram host(dir / "bin", "wscript.exe");
//   env.set("PATH", host.folder().string());
//   ... code under test starts "wscript.exe" ...
//   auto run = host.wait_for_run(5s);   // nullopt when it never ran
//   run->args, run->session_id, run->pid
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesko::testing {

struct ProgramRun {
  std::vector<std::string> args;
  pid_t pid = 0;
  pid_t session_id = 0;
};

class RecordingProgram {
 public:
  // Writes the executable `folder`/`name` (creating the folder).
  RecordingProgram(std::filesystem::path folder, std::string name);

  const std::filesystem::path& folder() const { return folder_; }
  // The first run's record once it is complete; nullopt if none within `timeout`.
  std::optional<ProgramRun> wait_for_run(std::chrono::milliseconds timeout) const;
  // How many times it has run so far.
  int runs() const;

 private:
  std::filesystem::path folder_;
  std::string name_;
};

}  // namespace vesko::testing
