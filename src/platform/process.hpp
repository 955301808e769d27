// Child processes: started from an argument vector (never a shell string),
// with standard input from /dev/null and standard output and standard error
// on pipes. Serves the Java version probe, the Forge installer and the game.
//
// A ChildProcess may be shared between threads: one thread drains the output
// (drain/drain_lines), another waits for the exit (wait/wait_for), and any
// thread may kill it. The child runs in a process group of its own, and kill()
// ends the whole group; it is never sent a signal after it has been reaped, so
// a recycled process id is never hit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace vesko::platform {

struct ProcessSpec {
  // Started as given: no search on PATH (callers find the program first). A
  // relative path is taken from the launcher's working folder, also when
  // `working_dir` names another.
  std::filesystem::path program;
  // The arguments after the program's own name.
  std::vector<std::string> args;
  // "NAME=value" entries; nullopt inherits the launcher's environment.
  std::optional<std::vector<std::string>> environment;
  // nullopt keeps the launcher's working directory.
  std::optional<std::filesystem::path> working_dir;
};

enum class OutputStream { standard_output, standard_error };

struct ExitStatus {
  // Set when the process ended by itself (exit code), else the terminating signal.
  std::optional<int> code;
  int signal = 0;

  bool success() const { return code && *code == 0; }
  // "exit code 3" or "signal 9", for messages.
  std::string describe() const;
};

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;
  using ChunkHandler = std::function<void(OutputStream, std::string_view)>;
  using LineHandler = std::function<void(OutputStream, std::string_view)>;

  // Starts the process. Fails with the operating system's error text (for
  // example "No such file or directory (os error 2)").
  static Result<std::shared_ptr<ChildProcess>> start(const ProcessSpec& request);

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Closes the pipes. Does not kill or wait: a game outlives its launcher object.
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  // Reads standard output and standard error together, as the data arrives,
  // until both are closed; one thread at a time. With a deadline, gives up
  // when it passes and answers false; otherwise answers true.
  bool drain(const ChunkHandler& on_chunk, std::optional<Clock::time_point> deadline = {});
  // As drain, cut into lines (see LineSplitter), one splitter per stream.
  bool drain_lines(const LineHandler& on_line, std::optional<Clock::time_point> deadline = {});

  // Hands the read end of one output pipe to the caller, who then reads and
  // closes it (for a reader of its own per stream); drain() no longer sees
  // that stream. -1 when it was handed over before. Call before sharing.
  int take_output(OutputStream stream);

  // Waits for the exit and reaps the process; later calls answer the same status.
  Result<ExitStatus> wait();
  // As wait, giving up after `timeout`: nullopt when still running.
  std::optional<Result<ExitStatus>> wait_for(std::chrono::milliseconds timeout);

  // Ends the process group with SIGKILL; a no-op once the process was reaped.
  void kill();

 private:
  ChildProcess(pid_t pid, int pidfd, int out_fd, int err_fd);
  std::optional<Result<ExitStatus>> wait_until(int timeout_ms);

  pid_t pid_;
  int pidfd_;
  int out_fd_;
  int err_fd_;
  std::mutex reap_mutex_;
  std::optional<Result<ExitStatus>> exit_;
};

// Cuts a byte stream into lines at "\n", dropping a "\r" before it. The rest
// after the last "\n" comes out from finish() as it is (a "\r" at its end
// kept) when it is not empty.
class LineSplitter {
 public:
  void feed(std::string_view data, const std::function<void(std::string_view)>& on_line);
  void finish(const std::function<void(std::string_view)>& on_line);

 private:
  std::string pending_;
};

struct CapturedOutput {
  std::string standard_output;
  std::string standard_error;
  ExitStatus exit;
};

// Runs the process to its end, capturing both streams. When it has not ended
// within `time_limit` it is killed and the call fails with "timed out after
// {n} seconds". Each stream keeps at most its first `keep_bytes` bytes; the
// rest is read and dropped, so a program that floods its output neither
// stalls on a full pipe nor fills the memory.
Result<CapturedOutput> run_captured(const ProcessSpec& request,
                                    std::chrono::milliseconds time_limit,
                                    std::size_t keep_bytes = SIZE_MAX);

// Starts a process that outlives the launcher: in a session of its own (no
// controlling terminal, untouched by signals to the launcher's group), with
// the launcher's standard streams, and never waited for by the caller. It is
// reaped in the background, so it leaves no zombie while the launcher runs.
// Fails with the operating system's error text.
Status start_detached(const ProcessSpec& request);

}  // namespace vesko::platform
