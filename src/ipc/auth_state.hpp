// The signed-in account as the native side keeps it, shared by the account
// commands (the only writers) and the game auth bridge (a reader). One
// read-write lock guards it; it is held only to copy or replace the value,
// never across a network request.
#pragma once

#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

namespace vesko::ipc {

struct LauncherAuthSession {
  std::string token;
  std::string nickname;

  bool operator==(const LauncherAuthSession&) const = default;
};

// A handle: copies share the one lock and value.
class LauncherAuthState {
 public:
  // A copy of the stored session (taken under the read lock).
  std::optional<LauncherAuthSession> read() const;

 private:
  friend LauncherAuthState new_auth_state();
  friend void set_auth_session(const LauncherAuthState&, std::optional<LauncherAuthSession>);
  struct Shared {
    mutable std::shared_mutex mutex;
    std::optional<LauncherAuthSession> session;
  };
  LauncherAuthState() : shared_(std::make_shared<Shared>()) {}
  std::shared_ptr<Shared> shared_;
};

// A new state holding no session.
LauncherAuthState new_auth_state();
// Replaces the stored session under the write lock.
void set_auth_session(const LauncherAuthState& state, std::optional<LauncherAuthSession> session);
// Removes the stored session.
void clear_auth_session(const LauncherAuthState& state);

}  // namespace vesko::ipc
