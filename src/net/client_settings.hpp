// The settings of each family of HTTP clients, as plain data. Every request
// family the launcher makes builds its client from one of these records, so
// one table says what each family sends and how long it waits.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/launcher_version.hpp"

namespace vesko::net {

struct ClientSettings {
  // The User-Agent header; none is sent when absent.
  std::optional<std::string> user_agent;
  // Time allowed to connect (TCP and TLS); absent: no limit of our own.
  std::optional<std::chrono::milliseconds> connect_timeout;
  // Time allowed for a whole request, body included; absent: no limit.
  std::optional<std::chrono::milliseconds> total_timeout;
  // Redirects followed at most; one more fails the request.
  long max_redirects = 10;
  // A request fails when no byte arrives for this long (whole seconds);
  // absent: it may wait for ever.
  std::optional<std::chrono::seconds> stall_timeout = std::nullopt;

  bool operator==(const ClientSettings&) const = default;
};

// The account commands and the game auth bridge.
inline const ClientSettings auth_client{
    .user_agent = "VeskoNetwork-Launcher/0.2",
    .connect_timeout = std::chrono::seconds(4),
    .total_timeout = std::chrono::seconds(10),
};

// The pack manifest and the news.
inline const ClientSettings catalogue_client{
    .user_agent = "VeskoNetwork-Launcher/0.1.2",
    .connect_timeout = std::chrono::seconds(4),
    .total_timeout = std::chrono::seconds(10),
};

// The Java runtime vendor's API and the runtime download.
inline const ClientSettings java_vendor_client{};

// The pack install's downloads (`main_client`).
inline const ClientSettings main_client{
    .user_agent = "Vekso-Launcher/0.1.2",
    .connect_timeout = std::nullopt,
    .total_timeout = std::nullopt,
};

// Every request of the pack install (version metadata, downloads, the mod
// repository, assets): a connect limit and a stall limit, so one stalled
// server cannot hold an install for ever, and no total limit, so a large file
// on a slow line still arrives.
inline const ClientSettings install_client{
    .user_agent = "Vekso-Launcher/0.1.2",
    .connect_timeout = std::chrono::seconds(30),
    .total_timeout = std::nullopt,
    .stall_timeout = std::chrono::seconds(60),
};

// The Fabric loader profile: as the install's other requests, its own agent.
inline const ClientSettings fabric_profile_client{
    .user_agent = "VeskoNetwork-Launcher/0.1.2",
    .connect_timeout = std::chrono::seconds(30),
    .total_timeout = std::nullopt,
    .stall_timeout = std::chrono::seconds(60),
};

// The launcher's own update download: one total limit from connecting until
// the whole installer has been read, none for the connection alone.
inline const ClientSettings launcher_update_client{
    .user_agent = std::string(kLauncherUserAgent),
    .connect_timeout = std::nullopt,
    .total_timeout = std::chrono::seconds(180),
    .max_redirects = 10,
};

}  // namespace vesko::net
