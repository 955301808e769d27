// Makes a write run out of room part way, as on a full disk: while the object
// lives, no file of this process may grow past `bytes`, and a write that
// would fails with "File too large" (the signal the system sends otherwise
// is ignored). Keep the scope to the one call under test: the limit holds for
// every thread.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace vesko::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &signal_before_);
    rlimit limited = before_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::sigaction(SIGXFSZ, &signal_before_, nullptr);
  }

 private:
  rlimit before_{};
  struct sigaction signal_before_ {};
};

}  // namespace vesko::testing
