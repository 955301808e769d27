/*
 * Expands a capability's permission references into per-command allow and deny rules, then decides
 * calls against them. resolve_access_list first compiles the capability's window and webview label
 * patterns into one rule. Expander then walks each reference through the catalogue, recursing
 * through default and named sets. Each leaf permission's commands are recorded under
 * "plugin:<module>|<command>" keys; a permission with no commands adds its URL scope under the
 * module name instead. AccessAuthority::check reads the denied map before the allowed map, and
 * check_open_url reads the global "opener" scope.
 */
#include "shell/access_list.hpp"

#include <set>

namespace vesko::shell {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// The rfind at position 0 is a starts-with test, so "core:window" and "window" name the same
// module, while "opener" is returned unchanged.
std::string module_of(const std::string& manifest_key) {
  constexpr std::string_view core = "core:";
  return manifest_key.rfind(core, 0) == 0 ? manifest_key.substr(core.size()) : manifest_key;
}

class Expander {
 public:
  Expander(const PermissionCatalogue& catalogue, const Capability& capability,
           ResolvedAccessList& out)
      : catalogue_(catalogue), capability_(capability), out_(out) {}

  // Must run before any grant, because each command entry copies rule_ when it is granted. The
  // first pattern that fails to compile returns its error. remote_url is never set here, so a
  // capability with local false yields rules that admit no call at all.
  Status compile_rule() {
    for (const auto& text : capability_.windows) {
      auto pattern = WildcardPattern::compile(text);
      if (!pattern) return std::move(pattern).take_error();
      rule_.windows.push_back(std::move(*pattern));
    }
    for (const auto& text : capability_.webviews) {
      auto pattern = WildcardPattern::compile(text);
      if (!pattern) return std::move(pattern).take_error();
      rule_.webviews.push_back(std::move(*pattern));
    }
    rule_.local = capability_.local;
    return {};
  }

  // "<manifest>:<identifier>", split at the last colon.
  Status grant(const std::string& reference) {
    // Splitting at the last colon turns "core:window:allow-close" into key "core:window" and
    // identifier "allow-close"; a reference with no colon fails.
    const auto colon = reference.rfind(':');
    if (colon == std::string::npos) return fail("permission `" + reference + "` names no manifest");
    return grant_in(reference.substr(0, colon), reference.substr(colon + 1));
  }

 private:
  Status grant_in(const std::string& key, const std::string& identifier) {
    // seen_ holds the full "key:identifier", so a repeated reference or a set that reaches itself
    // again is expanded only once and then returns success.
    if (!seen_.insert(key + ":" + identifier).second) return {};
    auto manifest = catalogue_.find(key);
    if (manifest == catalogue_.end()) return fail("unknown permission manifest `" + key + "`");
    // "default" goes to the manifest's default set only when it has one; otherwise it is looked up
    // like any other identifier, first as a set, then as a permission.
    if (identifier == "default" && manifest->second.default_set) {
      for (const auto& member : manifest->second.default_set->members) {
        // A member without a colon names an entry in the same manifest, while a member with a
        // colon is a full reference routed through grant. The first failing member stops the whole
        // expansion.
        Status s = member.find(':') == std::string::npos ? grant_in(key, member) : grant(member);
        if (!s) return s;
      }
      return {};
    }
    if (auto set = manifest->second.sets.find(identifier); set != manifest->second.sets.end()) {
      for (const auto& member : set->second.members) {
        Status s = member.find(':') == std::string::npos ? grant_in(key, member) : grant(member);
        if (!s) return s;
      }
      return {};
    }
    auto entry = manifest->second.permissions.find(identifier);
    if (entry == manifest->second.permissions.end()) {
      return fail("unknown permission `" + key + ":" + identifier + "`");
    }
    const PermissionEntry& e = entry->second;
    // For key "core:window" and command "close", the key built here is "plugin:window|close".
    const std::string prefix = std::string(kPluginPrefix) + module_of(key) + "|";
    // Assignment replaces any earlier rule list for the command with the single rule_, rather than
    // appending to it.
    for (const auto& command : e.allowed_commands) out_.allowed[prefix + command] = {rule_};
    for (const auto& command : e.denied_commands) out_.denied[prefix + command] = {rule_};
    // Only a permission without commands adds scope values, appending them to the module's global
    // scope. Scopes on permissions that have commands are not recorded here.
    if (e.allowed_commands.empty() && e.denied_commands.empty()) {
      AccessScope& scope = out_.global_scopes[module_of(key)];
      if (e.scope_allow)
        scope.allow.insert(scope.allow.end(), e.scope_allow->begin(), e.scope_allow->end());
      if (e.scope_deny)
        scope.deny.insert(scope.deny.end(), e.scope_deny->begin(), e.scope_deny->end());
    }
    return {};
  }

  const PermissionCatalogue& catalogue_;
  const Capability& capability_;
  ResolvedAccessList& out_;
  ResolvedCommandRule rule_;
  std::set<std::string> seen_;
};

// The context must match first: a local rule needs a local page, and a non-local rule needs a
// remote page whose URL matches remote_url. After that, any matching webview or window pattern
// admits the call. With no patterns, nothing is admitted.
bool rule_admits(const ResolvedCommandRule& rule, const CallOrigin& origin) {
  const bool context =
      rule.local ? origin.local
                 : (!origin.local && rule.remote_url && rule.remote_url->matches(origin.url));
  if (!context) return false;
  for (const auto& p : rule.webviews) {
    if (p.matches(origin.webview_label)) return true;
  }
  for (const auto& p : rule.windows) {
    if (p.matches(origin.window_label)) return true;
  }
  return false;
}

}  // namespace

// Grants windows labelled "main", with no webview patterns and local pages only. It covers the
// default sets of core, opener and store plus the listed window and opener permissions.
Capability main_window_capability() {
  return Capability{
      "main-window-access",
      {"main"},
      {},
      true,
      {"core:default", "opener:default", "store:default", "core:window:allow-close",
       "core:window:allow-hide", "core:window:allow-minimize", "core:window:allow-set-focus",
       "core:window:allow-show", "core:window:allow-start-dragging", "opener:allow-open-path"}};
}

// Returns the first error met; a partly filled list is discarded.
Result<ResolvedAccessList> resolve_access_list(const PermissionCatalogue& catalogue,
                                               const Capability& capability) {
  ResolvedAccessList list;
  Expander expander(catalogue, capability, list);
  if (Status s = expander.compile_rule(); !s) return std::move(s).take_error();
  for (const auto& reference : capability.permissions) {
    if (Status s = expander.grant(reference); !s) return std::move(s).take_error();
  }
  return list;
}

// Commands without the "plugin:" prefix pass unless own_command_check is set. Deny wins: one
// admitting deny rule refuses the call even when an allow rule would admit it. A key missing from
// both maps, or one whose allow rules all fail to admit, is refused.
Status AccessAuthority::check(std::string_view command, const CallOrigin& origin) const {
  if (command.substr(0, kPluginPrefix.size()) != kPluginPrefix && !list_.own_command_check) {
    return {};
  }
  const std::string key(command);
  auto denied = list_.denied.find(key);
  if (denied != list_.denied.end()) {
    for (const auto& rule : denied->second) {
      if (rule_admits(rule, origin))
        return fail(key + " denied on window \"" + origin.window_label + "\"");
    }
  }
  auto allowed = list_.allowed.find(key);
  if (allowed != list_.allowed.end()) {
    for (const auto& rule : allowed->second) {
      if (rule_admits(rule, origin)) return {};
    }
  }
  return fail(key + " not allowed on window \"" + origin.window_label + "\" by its access list");
}

// Scope values are compiled on every call, and values that fail to compile never match. A URL
// passes only when no deny value matches and at least one allow value does. Without an "opener"
// scope, every URL is refused.
Status AccessAuthority::check_open_url(std::string_view url) const {
  auto scope = list_.global_scopes.find("opener");
  if (scope != list_.global_scopes.end()) {
    auto matches = [&](const std::vector<UrlScopeValue>& values) {
      for (const auto& v : values) {
        auto pattern = WildcardPattern::compile(v.url);
        if (pattern && pattern->matches(url)) return true;
      }
      return false;
    };
    if (!matches(scope->second.deny) && matches(scope->second.allow)) return {};
  }
  return fail("Not allowed to open url " + std::string(url));
}

}  // namespace vesko::shell
