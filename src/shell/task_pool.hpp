// The shell's asynchronous runtime: the command workers and the blocking
// pool, both TaskPools that start their threads as commands arrive, so the
// process starts with none of them. No GTK here.
#pragma once

#include <functional>
#include <utility>

#include "core/task_pool.hpp"

namespace vesko::shell {

using vesko::TaskPool;

class Runtime {
 public:
  Runtime();
  void spawn(std::function<void()> task) { workers_.post(std::move(task)); }
  void spawn_blocking(std::function<void()> task) { blocking_.post(std::move(task)); }

 private:
  TaskPool blocking_;  // declared first: destroyed after the workers that feed it
  TaskPool workers_;
};

}  // namespace vesko::shell
