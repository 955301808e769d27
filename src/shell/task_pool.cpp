#include "shell/task_pool.hpp"

#include <algorithm>
#include <thread>

namespace vesko::shell {

// No thread starts here: the first command starts the first worker.
Runtime::Runtime()
    : blocking_("blocking", 0, 64),
      workers_("worker", 0, std::max(4u, std::thread::hardware_concurrency())) {}

}  // namespace vesko::shell
