/*
 * Builds the application context on a thread with a larger fixed stack and blocks the caller until
 * that thread ends. The work record lives on the caller's stack and is read only after the join. A
 * failed build prints its report and leaves the result empty, and the waiting side turns that into
 * a process exit.
 */
#include "shell/context_thread.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/os_error.hpp"
#include "shell/stop.hpp"

namespace vesko::shell {

namespace {

struct ThreadWork {
  FrontendAssets assets;
  const ContextInputs* inputs;
  std::optional<AppContext> result;
};

void* thread_main(void* data) {
  auto* work = static_cast<ThreadWork*>(data);
  set_thread_name("app-context");
  work->result = app_context_thread_body(std::move(work->assets), *work->inputs);
  return nullptr;
}

}  // namespace

std::optional<AppContext> app_context_thread_body(FrontendAssets assets,
                                                  const ContextInputs& inputs) {
  auto context = build_app_context(std::move(assets), inputs);
  if (!context) {
    report_stop(context.error());
    return std::nullopt;
  }
  return std::move(*context);
}

AppContext build_context_on_thread(FrontendAssets assets, const ContextInputs& inputs) {
  // The record outlives the thread because the join below comes before the return.
  ThreadWork work{std::move(assets), &inputs, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // If this fails, pthread_create is skipped and the error is reported in the same way as a failed
  // create.
  int error = pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  if (error == 0) error = pthread_create(&thread, &attr, thread_main, &work);
  pthread_attr_destroy(&attr);
  if (error != 0) {
    stop("unable to create thread with 8MiB stack: " + os_error_text(error));
  }
  pthread_join(thread, nullptr);
  if (!work.result) {
    std::fputs("failed to build the generated application context\n", stderr);
    std::fflush(stderr);
    // _exit does not flush stdio buffers, hence the explicit fflush above.
    _exit(kStopExitCode);
  }
  return std::move(*work.result);
}

}  // namespace vesko::shell
