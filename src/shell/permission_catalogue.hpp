// The permission catalogue of the shell's core modules and its two plugins:
// twelve manifests, each with its allow/deny entries (one pair per command,
// formed by the naming rule) and its default set. Pure data, built once while
// the application context is built; no GTK here.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesko::shell {

// A scope value of the opener plugin: an address pattern ({"url": "..."}).
struct UrlScopeValue {
  std::string url;
  bool operator==(const UrlScopeValue&) const = default;
};

struct PermissionEntry {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::string> description;                 // absent throughout
  std::optional<std::vector<UrlScopeValue>> scope_allow;  // only allow-default-urls
  std::optional<std::vector<UrlScopeValue>> scope_deny;
};

struct PermissionSet {
  std::string identifier;
  std::string description;           // present and empty
  std::vector<std::string> members;  // entry ids, or "<manifest>:<set>" references
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, PermissionEntry> permissions;  // by identifier, byte order
  std::map<std::string, PermissionSet> sets;           // named sets: empty
};

// Manifest key ("core", "core:app", ..., "store") to manifest, byte order.
using PermissionCatalogue = std::map<std::string, PermissionManifest>;

PermissionCatalogue build_permission_catalogue();

// "set_icon_as_template" -> "set-icon-as-template".
std::string hyphenated(std::string command);

}  // namespace vesko::shell
