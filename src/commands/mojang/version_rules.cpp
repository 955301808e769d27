/*
 * Decides from the "rules" of a version document's entries whether a library or an argument
 * applies on one system, and picks a library's class path jar. Both rule readers share
 * `rules_allow`, which walks the rules in order and asks a per-kind callback for each applying
 * rule's verdict. `library_jar_path` runs the library rules first, then takes the artifact's path
 * or builds one from the Maven name, and last turns away natives, sources and documentation by
 * their name or path.
 */
#include "commands/mojang/version_rules.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "core/ascii.hpp"
#include "core/utf8.hpp"

namespace vesko::mojang {

namespace {

using formats::is_object;
using formats::Value;

// The verdict after the rules of `entry`; `decide` gives an applying rule's
// verdict, or none to leave the one before.
template <class Decide>
bool rules_allow(const Value& entry, std::string_view os_name, Decide decide) {
  const Value* rules = entry.find("rules");
  const auto* list = rules ? rules->get_if<Value::Array>() : nullptr;
  // A missing "rules", or one that is not an array, means the entry applies.
  if (!list) return true;
  // Starting from false is why an empty array, or one whose rules all name other systems, admits
  // nothing.
  bool allowed = false;
  for (const Value& rule : *list) {
    if (const Value* os = rule.find("os")) {
      const std::string* name = os->find_string("name");
      // An "os" without a string "name" applies on every system; a name is compared byte for byte,
      // so "Linux" does not match "linux".
      if (name && *name != os_name) continue;
    }
    // A later applying rule overrides an earlier one. With [allow, disallow on "osx"], "linux"
    // ends true and "osx" ends false.
    if (std::optional<bool> verdict = decide(rule.find_string("action"))) allowed = *verdict;
  }
  return allowed;
}

// The file a Maven name "group:artifact:version[:classifier]" names, with
// "@ext" on the version or the classifier as its extension; none for fewer
// than three parts. Parts after the fourth are ignored.
std::optional<std::string> maven_file_path(std::string_view name) {
  // Empty parts count, so "a::1" has three parts and an empty artifact id.
  const auto parts = ascii::split(name, ':');
  if (parts.size() < 3) return std::nullopt;
  std::string group(parts[0]);
  // Dots in the group become folders: "org.foo" gives "org/foo".
  std::replace(group.begin(), group.end(), '.', '/');
  const std::string_view artifact_id = parts[1];
  std::string_view version = parts[2];
  std::string extension = "jar";
  // "org.foo:bar:1.0@zip" gives "org/foo/bar/1.0/bar-1.0.zip".
  if (auto at = version.find('@'); at != std::string_view::npos) {
    extension = version.substr(at + 1);
    version = version.substr(0, at);
  }
  std::string file = std::string(artifact_id) + "-" + std::string(version);
  if (parts.size() >= 4) {
    std::string_view classifier = parts[3];
    // An "@" on the classifier overrides one on the version.
    if (auto at = classifier.find('@'); at != std::string_view::npos) {
      extension = classifier.substr(at + 1);
      classifier = classifier.substr(0, at);
    }
    // An empty classifier adds nothing, so "a:b:1:" gives "a/b/1/b-1.jar".
    if (!classifier.empty()) file += "-" + std::string(classifier);
  }
  return group + "/" + std::string(artifact_id) + "/" + std::string(version) + "/" + file + "." +
         extension;
}

}  // namespace

bool library_rules_allow(const Value& library, std::string_view os_name) {
  // Any other action, or none, returns no verdict and so leaves the previous one.
  return rules_allow(library, os_name, [](const std::string* action) -> std::optional<bool> {
    if (action && *action == "allow") return true;
    if (action && *action == "disallow") return false;
    return std::nullopt;
  });
}

bool argument_rules_allow(const Value& argument, std::string_view os_name) {
  return rules_allow(argument, os_name, [](const std::string* action) -> std::optional<bool> {
    // Unlike libraries, every applying rule decides here: any string action other than "allow"
    // refuses.
    return !action || *action == "allow";
  });
}

std::optional<std::string> library_jar_path(const Value& library, std::string_view os_name) {
  // Rules are checked before anything else, so a refused library yields none even when it has an
  // artifact.
  if (!is_object(&library) || !library_rules_allow(library, os_name)) return std::nullopt;
  const Value* downloads = library.find("downloads");
  const Value* artifact = is_object(downloads) ? downloads->find("artifact") : nullptr;
  // An "artifact" that is not an object counts as absent; without "classifiers" the library can
  // still fall back to its Maven name.
  if (!is_object(artifact)) {
    artifact = nullptr;
    // Natives only: the install unpacks them, it fetches no jar for the class path.
    if (is_object(downloads) && downloads->find("classifiers")) return std::nullopt;
  }
  const std::string* name = library.find_string("name");
  // The name test comes before any path is chosen, so such a library is skipped even when its
  // artifact has a path.
  if (name && ascii::lower(*name).find(":natives-") != std::string::npos) return std::nullopt;
  const std::string* artifact_path = artifact ? artifact->find_string("path") : nullptr;
  std::optional<std::string> path;
  // A path of only white space counts as missing and falls back to the name.
  if (artifact_path && !utf8::trim_white_space(*artifact_path).empty()) {
    path = *artifact_path;
  } else if (name) {
    path = maven_file_path(*name);
  }
  if (!path) return std::nullopt;
  const std::string lowered = ascii::lower(*path);
  // Checked on the lowered text, so "-Sources." and "Natives-" are skipped too.
  for (std::string_view skipped : {"-sources.", "-javadoc.", "natives-"}) {
    if (lowered.find(skipped) != std::string::npos) return std::nullopt;
  }
  return path;
}

}  // namespace vesko::mojang
