#include "lib.hpp"

#include "ipc/auth_bridge.hpp"
#include "ipc/auth_state.hpp"
#include "net/endpoints.hpp"
#include "shell/application.hpp"
#include "shell/context_thread.hpp"
#include "shell/stop.hpp"

namespace vesko {

void run() {
  run_observed(nullptr);
}

void run_observed(std::function<void()> on_page_loaded) {
  run_against(net::Endpoints::production(), std::move(on_page_loaded));
}

void run_against(const net::Endpoints& endpoints, std::function<void()> on_page_loaded) {
  shell::set_thread_name("main");
  // 1-2. The one account state, and the game auth bridge with a second handle.
  ipc::LauncherAuthState auth = ipc::new_auth_state();
  auto bridge = ipc::start_launcher_auth_bridge(auth, endpoints);
  if (!bridge)
    shell::stop("could not start launcher auth bridge: " + shell::quoted_text(bridge.error()));
  // 3-7. The shell: opener and store plugins (built into it), managed state,
  // and the command table as its dispatcher (the call router's).
  shell::Application app;
  if (Status s = app.state().manage(auth); !s) shell::stop(s.error());
  if (Status s = app.state().manage(bridge->info()); !s) shell::stop(s.error());
  if (Status s = app.state().manage(endpoints); !s) shell::stop(s.error());
  // 8. The application context, on its own 8 MiB thread.
  shell::AppContext context = shell::build_context_on_thread(shell::embedded_frontend_assets());
  // 9-10. The application, then its event loop; the process ends there.
  if (Status built = app.build(std::move(context)); !built) {
    shell::stop("error while running the application: " + built.error());
  }
  if (on_page_loaded) app.observe_page_loads(std::move(on_page_loaded));
  app.run();
}

}  // namespace vesko
