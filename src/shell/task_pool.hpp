// A pool of threads draining one task queue. Each pool has its own mutex and
// condition variable; every exception is caught at the worker boundary, so a
// task can never take the process down. No GTK here.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesko::shell {

class TaskPool {
 public:
  // `min_threads` start at once; with `max_threads` above it, further threads
  // start while every thread is busy (the blocking pool) and then stay.
  TaskPool(std::string name, std::size_t min_threads, std::size_t max_threads);
  ~TaskPool();  // runs what is queued, then joins
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(std::function<void()> task);

 private:
  void work();

  std::string name_;
  std::size_t min_threads_, max_threads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// The shell's asynchronous runtime: the command workers and the blocking pool.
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
