// Protects the front end's session token at rest, for the current user on
// this computer: AES-256-GCM (OpenSSL) under a key derived from a random
// 32-byte key file (0600, in the 0700 application-data folder) and the
// machine id. A protected text carries a marker, so a plain token is told
// apart from a protected one. (A Windows backend would use the system's
// per-user data protection instead.) No GTK here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vesko::shell {

inline constexpr std::string_view kProtectedMarker = "vesko-protected:v1:";

class TokenProtector {
 public:
  // `folder`: the application-data folder holding the key file.
  TokenProtector(std::filesystem::path folder, std::string machine_id)
      : folder_(std::move(folder)), machine_id_(std::move(machine_id)) {}

  Result<std::string> protect(std::string_view plain) const;
  // Fails for a text without the marker, a damaged or tampered one, and one
  // protected under another key or on another machine.
  Result<std::string> unprotect(std::string_view marked) const;

  static bool is_protected(std::string_view text) { return text.starts_with(kProtectedMarker); }

 private:
  Result<std::string> derived_key() const;

  std::filesystem::path folder_;
  std::string machine_id_;
};

// This computer's id (/etc/machine-id, else /var/lib/dbus/machine-id).
Result<std::string> read_machine_id();

}  // namespace vesko::shell
