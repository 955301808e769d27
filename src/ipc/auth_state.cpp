/*
 * Keeps one signed-in session behind a handle; read copies it under the shared lock and
 * set_auth_session swaps it in under the exclusive lock.
 */
#include "ipc/auth_state.hpp"

#include <mutex>
#include <utility>

namespace vesko::ipc {

std::optional<LauncherAuthSession> LauncherAuthState::read() const {
  // The session is copied before the lock is released, so no caller keeps a reference into the
  // shared value.
  std::shared_lock lock(shared_->mutex);
  return shared_->session;
}

LauncherAuthState new_auth_state() {
  return LauncherAuthState();
}

void set_auth_session(const LauncherAuthState& state, std::optional<LauncherAuthSession> session) {
  std::optional<LauncherAuthSession> old;
  {
    std::unique_lock lock(state.shared_->mutex);
    old = std::exchange(state.shared_->session, std::move(session));
  }
  // `old` is released here, outside the lock.
}

void clear_auth_session(const LauncherAuthState& state) {
  set_auth_session(state, std::nullopt);
}

}  // namespace vesko::ipc
