/*
 * Starts child processes with posix_spawn, with standard input from /dev/null and standard output
 * and error on pipes, and follows each child through a pidfd. A ChildProcess owns the pipe read
 * ends and the pidfd. drain and drain_lines poll the pipes until both end or a deadline passes.
 * wait_until polls the pidfd and reaps under reap_mutex_, which kill() also takes. run_captured
 * combines start, drain, wait_for and kill under one deadline. start_detached spawns into a new
 * session and reaps from a background thread.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "core/os_error.hpp"

extern char** environ;

namespace vesko::platform {

namespace {

// Owns a file descriptor until released.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // Taking the descriptor leaves the source at -1, so only one object ever closes it.
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read_end;
  Fd write_end;
};

Result<Pipe> make_pipe() {
  int fds[2];
  // O_CLOEXEC keeps both ends out of any other program the launcher starts. The dup2 copy onto a
  // child's standard stream is not close-on-exec, so that copy survives.
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(os_error_text(errno));
  Pipe p;
  p.read_end.reset(fds[0]);
  p.write_end.reset(fds[1]);
  return p;
}

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  // No blocked signals in the child, and SIGPIPE back to its default even if
  // we ignore it; `flags` are further POSIX_SPAWN_* flags.
  void start_signals_afresh(short flags) {
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
};

// The program to run. The child changes into its working folder before it
// runs it, so a relative program is made absolute against ours first.
Result<std::filesystem::path> program_path(const std::filesystem::path& program) {
  if (program.empty() || program.is_absolute()) return program;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(program, ec);
  if (ec) return fail(os_error_text(ec));
  return absolute;
}

int remaining_ms(std::optional<ChildProcess::Clock::time_point> deadline) {
  if (!deadline) return -1;
  // Rounding up turns 0.4 ms left into 1 rather than a zero timeout, which would make poll report
  // the deadline passed early. A passed deadline gives 0, so poll checks once without blocking.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - ChildProcess::Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

std::string ExitStatus::describe() const {
  if (code) return "exit code " + std::to_string(*code);
  return "signal " + std::to_string(signal);
}

Result<std::shared_ptr<ChildProcess>> ChildProcess::start(const ProcessSpec& request) {
  auto program_or = program_path(request.program);
  if (!program_or) return std::move(program_or).take_error();
  const std::filesystem::path& program = *program_or;
  auto out = make_pipe();
  if (!out) return std::move(out).take_error();
  auto err = make_pipe();
  if (!err) return std::move(err).take_error();

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, out->write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, err->write_end.get(), STDERR_FILENO);
  // Descriptors another thread opened without close-on-exec stay with us.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  if (request.working_dir) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, request.working_dir->c_str());
  }

  // A process group of its own (so kill() reaches its children too).
  posix_spawnattr_setpgroup(&setup.attr, 0);
  setup.start_signals_afresh(POSIX_SPAWN_SETPGROUP);

  // These strings must outlive posix_spawn, because argv only points into them.
  std::vector<std::string> argv_text;
  argv_text.push_back(program.string());
  argv_text.insert(argv_text.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_text;
  std::vector<char*> envp;
  char** env_ptr = environ;
  if (request.environment) {
    // The environment is copied because posix_spawn takes non-const char pointers into it.
    env_text = *request.environment;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    env_ptr = envp.data();
  }

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), env_ptr);
  if (rc != 0) return fail(os_error_text(rc));

  // glibc 2.36's <sys/pidfd.h> lacks C++ linkage, so the system call directly.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    // Cannot happen for our own unreaped child short of running out of
    // descriptors; do not leave it behind.
    int e = errno;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    // Waiting reaps the killed child, so no zombie stays behind.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return fail(os_error_text(e));
  }
  // Closing our copies of the write ends lets drain see the end of each stream once the child, and
  // every process that inherited its streams, has closed them.
  out->write_end.reset();
  err->write_end.reset();
  return std::shared_ptr<ChildProcess>(
      new ChildProcess(pid, pidfd, out->read_end.release(), err->read_end.release()));
}

ChildProcess::ChildProcess(pid_t pid, int pidfd, int out_fd, int err_fd)
    : pid_(pid), pidfd_(pidfd), out_fd_(out_fd), err_fd_(err_fd) {}

ChildProcess::~ChildProcess() {
  for (int fd : {pidfd_, out_fd_, err_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool ChildProcess::drain(const ChunkHandler& on_chunk, std::optional<Clock::time_point> deadline) {
  std::array<pollfd, 2> fds{pollfd{out_fd_, POLLIN, 0}, pollfd{err_fd_, POLLIN, 0}};
  const std::array<OutputStream, 2> streams{OutputStream::standard_output,
                                            OutputStream::standard_error};
  std::array<char, 64 * 1024> buffer;
  // poll ignores a descriptor set to -1 (ended, or taken by take_output), and the loop stops once
  // both are.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    int n = ::poll(fds.data(), fds.size(), remaining_ms(deadline));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;  // deadline passed
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // revents may hold only POLLHUP or POLLERR. The read then still returns any data left, and
      // returns 0 or fails once none is, which ends the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // End of the stream (or a read error, which ends it too); the
        // descriptor stays open until the destructor.
        fds[i].fd = -1;
        continue;
      }
      on_chunk(streams[i], std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
  }
  return true;
}

bool ChildProcess::drain_lines(const LineHandler& on_line,
                               std::optional<Clock::time_point> deadline) {
  LineSplitter out_lines;
  LineSplitter err_lines;
  auto emit_to = [&](OutputStream stream) {
    return [&on_line, stream](std::string_view line) { on_line(stream, line); };
  };
  bool ended = drain(
      [&](OutputStream stream, std::string_view data) {
        // Each stream has its own splitter, so partial lines of output and error never mix.
        auto& splitter = stream == OutputStream::standard_output ? out_lines : err_lines;
        splitter.feed(data, emit_to(stream));
      },
      deadline);
  // Leftover text without a final line feed is flushed even when the deadline cut the drain short.
  out_lines.finish(emit_to(OutputStream::standard_output));
  err_lines.finish(emit_to(OutputStream::standard_error));
  return ended;
}

int ChildProcess::take_output(OutputStream stream) {
  // The member becomes -1, so a second call answers -1, and drain and the destructor leave the
  // descriptor to the caller.
  return std::exchange(stream == OutputStream::standard_output ? out_fd_ : err_fd_, -1);
}

std::optional<Result<ExitStatus>> ChildProcess::wait_until(int timeout_ms) {
  {
    std::lock_guard lock(reap_mutex_);
    if (exit_) return exit_;
  }
  // The pidfd becomes readable when the child exits, without reaping it.
  pollfd pfd{pidfd_, POLLIN, 0};
  int n;
  do {
    n = ::poll(&pfd, 1, timeout_ms);
  } while (n < 0 && errno == EINTR);
  if (n == 0) return std::nullopt;

  // Holding the lock across waitpid keeps kill() from signalling between the reap and the setting
  // of exit_.
  std::lock_guard lock(reap_mutex_);
  if (exit_) return exit_;  // another thread reaped it meanwhile
  if (n < 0) {
    exit_ = Result<ExitStatus>(fail(os_error_text(errno)));
    return exit_;
  }
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &status, 0);
  } while (got < 0 && errno == EINTR);
  // A failed waitpid is stored as the outcome. A normal exit records its code with signal 0. A
  // death by signal records only the signal, for example 9 after kill().
  if (got < 0) {
    exit_ = Result<ExitStatus>(fail(os_error_text(errno)));
  } else if (WIFEXITED(status)) {
    exit_ = Result<ExitStatus>(ExitStatus{WEXITSTATUS(status), 0});
  } else {
    exit_ = Result<ExitStatus>(ExitStatus{std::nullopt, WTERMSIG(status)});
  }
  return exit_;
}

Result<ExitStatus> ChildProcess::wait() {
  return *wait_until(-1);
}

std::optional<Result<ExitStatus>> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  // A negative timeout is clamped to 0, which polls once without waiting.
  return wait_until(static_cast<int>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0)));
}

void ChildProcess::kill() {
  std::lock_guard lock(reap_mutex_);
  if (exit_) return;
  // Unreaped, so the id (and the group named after it) is still ours.
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

void LineSplitter::feed(std::string_view data,
                        const std::function<void(std::string_view)>& on_line) {
  std::size_t start = 0;
  while (true) {
    std::size_t nl = data.find('\n', start);
    if (nl == std::string_view::npos) break;
    // When nothing is pending, the line is a view straight into data; otherwise the piece
    // completes the pending text.
    std::string_view piece = data.substr(start, nl - start);
    std::string_view line = piece;
    if (!pending_.empty()) {
      pending_.append(piece);
      line = pending_;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    on_line(line);
    // Cleared only after on_line, because the line may point into pending_.
    pending_.clear();
    start = nl + 1;
  }
  // Text after the last line feed waits for the next feed: feeding "ab" and then "c\r\nd" emits
  // "abc" and keeps "d".
  pending_.append(data.substr(start));
}

void LineSplitter::finish(const std::function<void(std::string_view)>& on_line) {
  if (pending_.empty()) return;
  on_line(pending_);  // no line feed ended it, so a carriage return is its own
  pending_.clear();
}

Result<CapturedOutput> run_captured(const ProcessSpec& request,
                                    std::chrono::milliseconds time_limit, std::size_t keep_bytes) {
  // The deadline is fixed before the start, so spawning counts against the time limit.
  const auto deadline = ChildProcess::Clock::now() + time_limit;
  auto child = ChildProcess::start(request);
  if (!child) return std::move(child).take_error();
  auto& process = **child;

  CapturedOutput captured;
  bool drained = process.drain(
      [&](OutputStream stream, std::string_view data) {
        std::string& kept = stream == OutputStream::standard_output ? captured.standard_output
                                                                    : captured.standard_error;
        // Appends only what still fits: with keep_bytes 10, 8 bytes kept and a 5-byte chunk, 2
        // bytes are appended; once full, chunks are read and dropped.
        kept.append(data.substr(0, keep_bytes - std::min(keep_bytes, kept.size())));
      },
      deadline);
  std::optional<Result<ExitStatus>> exit;
  if (drained) {
    // The wait gets whatever time the drain left, rounded up and never negative, because closed
    // output does not prove the child has exited.
    exit = process.wait_for(std::chrono::ceil<std::chrono::milliseconds>(
        std::max(deadline - ChildProcess::Clock::now(), ChildProcess::Clock::duration::zero())));
  }
  // A timeout in either the drain or the wait leads here; the child is killed and reaped before
  // the call fails.
  if (!exit) {
    process.kill();
    (void)process.wait();
    // Rounded up, so a 1500 ms limit reads "2 seconds".
    auto seconds = std::chrono::ceil<std::chrono::seconds>(time_limit).count();
    return fail("timed out after " + std::to_string(seconds) + " seconds");
  }
  if (!exit->ok()) return std::move(*exit).take_error();
  captured.exit = exit->value();
  return captured;
}

namespace {

// The null-terminated argument and environment vectors posix_spawn takes,
// pointing into strings held here.
class SpawnVectors {
 public:
  // args_ is filled before any pointer is taken, so its growth cannot move the strings argv_
  // points into.
  SpawnVectors(const ProcessSpec& request, const std::filesystem::path& program)
      : args_{program.string()} {
    args_.insert(args_.end(), request.args.begin(), request.args.end());
    for (auto& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    if (!request.environment) return;
    env_ = *request.environment;
    for (auto& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
  }
  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.empty() ? environ : envp_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

}  // namespace

Status start_detached(const ProcessSpec& request) {
  SpawnSetup setup;
  // No pipes here: the child keeps the launcher's standard streams, and every descriptor above
  // them is closed.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  if (request.working_dir) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, request.working_dir->c_str());
  }
  // A session of its own: no controlling terminal, outside the launcher's group.
  setup.start_signals_afresh(POSIX_SPAWN_SETSID);

  auto program = program_path(request.program);
  if (!program) return std::move(program).take_error();
  SpawnVectors vectors(request, *program);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program->c_str(), &setup.actions, &setup.attr, vectors.argv(),
                         vectors.envp());
  if (rc != 0) return fail(os_error_text(rc));
  try {
    // The detached thread waits for this pid only, so its exit status is reaped and discarded.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread for the reaping: the exited process stays a zombie until the
    // launcher ends, which does no harm.
  }
  return {};
}

}  // namespace vesko::platform
