/*
 * Runs posted tasks on threads that share one queue, guarded by one mutex and one condition
 * variable. `post` queues a task and starts another thread when queued tasks outnumber idle
 * threads. `work` pops and runs tasks until stopping leaves the queue empty. `shutdown` sets
 * `stopping_`, wakes all workers and joins them.
 */
#include "core/task_pool.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace vesko {

TaskPool::TaskPool(std::string name, std::size_t min_threads, std::size_t max_threads)
    : name_(std::move(name)),
      min_threads_(min_threads),
      max_threads_(std::max(min_threads, max_threads)) {
  std::lock_guard lock(mutex_);
  // Threads start under the lock, so they wait in `work` until construction is done.
  for (std::size_t i = 0; i < min_threads_; ++i) threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  shutdown();
}

void TaskPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    // The threads are joined outside the lock, because workers need the mutex to finish.
    threads.swap(threads_);
  }
  for (auto& t : threads) {
    if (t.joinable()) t.join();
  }
}

void TaskPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // With one idle thread and two queued tasks, one thread is started.
    if (idle_ < queue_.size() && threads_.size() < max_threads_ && !stopping_) {
      threads_.emplace_back([this] { work(); });
    }
  }
  ready_.notify_one();
}

void TaskPool::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    // Tasks still queued at shutdown are run first.
    if (queue_.empty()) return;  // stopping, and nothing left to run
    auto task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[%s] task failed: %s\n", name_.c_str(), e.what());
    } catch (...) {
      std::fprintf(stderr, "[%s] task failed\n", name_.c_str());
    }
    lock.lock();
  }
}

}  // namespace vesko
