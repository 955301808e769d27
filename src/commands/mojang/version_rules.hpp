// The "rules" of the entries of a version document or a loader's profile:
// whether a library or an argument applies on the system whose rules name it
// `os_name` ("windows", "linux"). A rule applies unless its "os" has a
// "name" that is a string other than `os_name` (compared exactly); the rules
// are taken in order and the last applying rule that decides wins. An entry
// without a "rules" array applies; an empty array admits nothing.
//
// Libraries and arguments read a rule's "action" differently, each for all
// of its users: the install and the class path share one reading of the
// libraries, and one choice of their jars (`library_jar_path`), so a library
// is on the class path exactly when it was fetched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/json_value.hpp"

namespace vesko::mojang {

// Libraries: "allow" allows, "disallow" refuses, any other action or none
// leaves the verdict as it was.
bool library_rules_allow(const formats::Value& library, std::string_view os_name);

// Arguments: a missing action, or one that is not a string, allows; a text
// allows exactly when it is "allow".
bool argument_rules_allow(const formats::Value& argument, std::string_view os_name);

// The class path jar of a library, as a path below the "libraries" folder:
// its artifact's "path" when that is a text that is not blank, else the file
// its Maven name "group:artifact:version[:classifier]" names ("@ext" on the
// version or the classifier gives the extension, "jar" otherwise; a loader's
// installer puts such libraries in place itself). None when the rules refuse
// the library on `os_name`, when its downloads hold natives but no artifact,
// when it has neither a usable path nor a name of three parts or more, when
// its name holds ":natives-" or the path holds "-sources.", "-javadoc." or
// "natives-" (ASCII letter case ignored): natives, sources and documentation
// are never a class path jar. The install fetches exactly these jars of the
// libraries that have an artifact (one without a path fails it), and the
// launch takes exactly these.
std::optional<std::string> library_jar_path(const formats::Value& library,
                                            std::string_view os_name);

}  // namespace vesko::mojang
