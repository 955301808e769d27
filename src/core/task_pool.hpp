// A pool of threads draining one task queue. Threads start as work needs
// them: a task posted while no thread is idle starts one more, up to the
// pool's maximum, and started threads then stay until the pool ends; a pool
// with nothing to do has only its minimum. Each pool has its own mutex and
// condition variable; every exception is caught at the worker boundary, so a
// task can never take the process down.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesko {

class TaskPool {
 public:
  // `min_threads` start at once (0: none until the first task); further
  // threads start while every thread is busy, up to `max_threads`.
  TaskPool(std::string name, std::size_t min_threads, std::size_t max_threads);
  ~TaskPool();  // shutdown()
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(std::function<void()> task);
  // Runs what is queued, then joins the threads.
  void shutdown();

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

}  // namespace vesko
