#include "lib.hpp"

#include "shell/application.hpp"
#include "shell/context_thread.hpp"
#include "shell/stop.hpp"

namespace vesko {

void run() {
  shell::set_thread_name("main");
  shell::Application app;
  shell::AppContext context = shell::build_context_on_thread(shell::embedded_frontend_assets());
  if (Status built = app.build(std::move(context)); !built) {
    shell::stop("error while running the application: " + built.error());
  }
  app.run();
}

}  // namespace vesko
