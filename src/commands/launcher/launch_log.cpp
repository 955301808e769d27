/*
 * Writes the per-instance launch log: a header with the Java program and a redacted command line,
 * truncated at each launch, followed by appended lines. Writes use raw descriptors created with
 * mode 0600, and any failure to open or write is ignored, so logging never fails a launch. Exit
 * statuses are also turned into the exit messages shown to the user.
 */
#include "commands/launcher/launch_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "commands/launcher/classpath.hpp"

namespace vesko::launcher {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kPrivateFile = 0600;

// Writes all of `bytes` (a pipe-safe loop over short writes); errors ignored.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write would loop forever, so it ends the loop like an error.
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void create_parent(const fs::path& log) {
  std::error_code ec;
  fs::create_directories(log.parent_path(), ec);
}

}  // namespace

fs::path launch_log_path(const fs::path& instance_dir) {
  return instance_dir / "logs" / "vekso-launcher-minecraft.log";
}

std::vector<std::string> displayed_arguments(const std::vector<std::string>& args) {
  std::vector<std::string> shown;
  shown.reserve(args.size());
  // Set after "--accessToken" so the next argument, the token, becomes kRedacted; a nonce property
  // keeps its prefix as "{kNonceProperty}{kRedacted}", and the port property passes unchanged.
  bool after_token = false;
  for (const std::string& arg : args) {
    if (after_token) {
      shown.emplace_back(kRedacted);
      after_token = false;
      continue;
    }
    if (arg.starts_with(kNonceProperty)) {
      shown.push_back(std::string(kNonceProperty) + std::string(kRedacted));
      continue;
    }
    shown.push_back(arg);
    after_token = arg == "--accessToken";
  }
  return shown;
}

std::string launch_log_header(std::string_view java, const std::vector<std::string>& args,
                              std::size_t class_path_entries, std::size_t mod_entries) {
  std::string out = "VeskoNetwork Minecraft launch log\n";
  out += "Java: " + std::string(java) + "\n";
  out += "Classpath entries: " + std::to_string(class_path_entries) + "\n";
  out += "Mod entries: " + std::to_string(mod_entries) + "\n";
  out += "Command:\n";
  out += java;
  for (const std::string& arg : displayed_arguments(args)) out += " " + arg;
  out += "\n\n";
  return out;
}

void write_launch_log_header(const fs::path& log, std::string_view java,
                             const std::vector<std::string>& args, std::size_t class_path_entries,
                             std::size_t mod_entries) {
  create_parent(log);
  // O_TRUNC starts each launch's log afresh; open's mode sets permissions only when it creates the
  // file.
  int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFile);
  if (fd < 0) return;
  ::fchmod(fd, kPrivateFile);  // an older log may have been readable by others
  write_all(fd, launch_log_header(java, args, class_path_entries, mod_entries));
  ::close(fd);
}

void append_launch_log(const fs::path& log, std::string_view line) {
  create_parent(log);
  // Each line reopens the file with O_APPEND, so every write lands at the file's current end.
  int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kPrivateFile);
  if (fd < 0) return;
  std::string bytes(line);
  bytes += '\n';
  write_all(fd, bytes);
  ::close(fd);
}

std::string crash_message(std::int32_t exit_code, const fs::path& log) {
  // Exit code 0 reads as a plain close; any other code, including 128 + signal, reads as a crash.
  if (exit_code == 0) return "Minecraft closed. Log: " + path_text(log);
  return "Minecraft crashed or closed (exit code " + std::to_string(exit_code) +
         "). Log: " + path_text(log);
}

std::int32_t exit_code_of(const platform::ExitStatus& status) {
  if (status.code) return *status.code;
  // A process ended by a signal gets 128 + signal: signal 9 gives 137, which crash_message reports
  // as a crash.
  return 128 + status.signal;
}

std::string exit_text(const Result<platform::ExitStatus>& waited, const fs::path& log) {
  if (!waited) return "Minecraft process error: " + waited.error() + ". Log: " + path_text(log);
  return crash_message(exit_code_of(waited.value()), log);
}

}  // namespace vesko::launcher
