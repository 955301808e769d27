// The window's access rules: the capability it is granted, its expansion
// through the permission catalogue into the ResolvedAccessList, and the access
// authority that decides every shell-command call from the page and checks
// the opener's addresses. No GTK here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "shell/permission_catalogue.hpp"
#include "shell/wildcard_pattern.hpp"

namespace vesko::shell {

// What the build grants the window "main".
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;      // label patterns
  std::vector<std::string> webviews;     // label patterns
  bool local = true;                     // the program's own pages only
  std::vector<std::string> permissions;  // "<manifest>:<permission or set>"
};

// The capability `main-window-access`.
Capability main_window_capability();

struct ResolvedCommandRule {
  bool local = true;  // local pages; a remote rule would carry an address pattern
  std::optional<WildcardPattern> remote_url;
  std::vector<WildcardPattern> windows;
  std::vector<WildcardPattern> webviews;
  std::optional<uint64_t> scope;
};

struct AccessScope {
  std::vector<UrlScopeValue> allow;
  std::vector<UrlScopeValue> deny;
};

struct ResolvedAccessList {
  std::map<std::string, std::vector<ResolvedCommandRule>> allowed;
  std::map<std::string, std::vector<ResolvedCommandRule>> denied;
  std::map<uint64_t, AccessScope> command_scopes;
  std::map<std::string, AccessScope> global_scopes;
  bool own_command_check = false;
};

// Expands the capability's grants through the catalogue. Fails when a
// reference names nothing in the catalogue or a label pattern does not compile.
Result<ResolvedAccessList> resolve_access_list(const PermissionCatalogue& catalogue,
                                               const Capability& capability);

// Where a call comes from.
struct CallOrigin {
  std::string window_label;   // "main"
  std::string webview_label;  // "main"
  bool local = true;          // the page is the program's own (app://localhost)
  std::string url;            // the page's address
};

class AccessAuthority {
 public:
  AccessAuthority(PermissionCatalogue catalogue, ResolvedAccessList list)
      : catalogue_(std::move(catalogue)), list_(std::move(list)) {}

  // Whether a command key ("plugin:window|minimize") may run for this caller.
  // Names without the "plugin:" prefix are the program's own commands and pass.
  Status check(std::string_view command, const CallOrigin& origin) const;

  // The opener's address check against the global scope "opener".
  Status check_open_url(std::string_view url) const;

  const PermissionCatalogue& catalogue() const { return catalogue_; }
  const ResolvedAccessList& list() const { return list_; }

 private:
  PermissionCatalogue catalogue_;
  ResolvedAccessList list_;
};

}  // namespace vesko::shell
