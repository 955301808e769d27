#include "commands/mojang/version_rules.hpp"

#include <optional>
#include <string>

namespace vesko::mojang {

namespace {

using formats::Value;

// The verdict after the rules of `entry`; `decide` gives an applying rule's
// verdict, or none to leave the one before.
template <class Decide>
bool rules_allow(const Value& entry, std::string_view os_name, Decide decide) {
  const Value* rules = entry.find("rules");
  const auto* list = rules ? rules->get_if<Value::Array>() : nullptr;
  if (!list) return true;
  bool allowed = false;
  for (const Value& rule : *list) {
    if (const Value* os = rule.find("os")) {
      const std::string* name = os->find_string("name");
      if (name && *name != os_name) continue;
    }
    if (std::optional<bool> verdict = decide(rule.find_string("action"))) allowed = *verdict;
  }
  return allowed;
}

}  // namespace

bool library_rules_allow(const Value& library, std::string_view os_name) {
  return rules_allow(library, os_name, [](const std::string* action) -> std::optional<bool> {
    if (action && *action == "allow") return true;
    if (action && *action == "disallow") return false;
    return std::nullopt;
  });
}

bool argument_rules_allow(const Value& argument, std::string_view os_name) {
  return rules_allow(argument, os_name, [](const std::string* action) -> std::optional<bool> {
    return !action || *action == "allow";
  });
}

}  // namespace vesko::mojang
