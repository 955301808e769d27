// The "rules" of the entries of a version document or a loader's profile:
// whether a library or an argument applies on the system whose rules name it
// `os_name` ("windows", "linux"). A rule applies unless its "os" has a
// "name" that is a string other than `os_name` (compared exactly); the rules
// are taken in order and the last applying rule that decides wins. An entry
// without a "rules" array applies; an empty array admits nothing.
//
// Libraries and arguments read a rule's "action" differently, each for all
// of its users: the install and the class path share one reading of the
// libraries, so a library is on the class path exactly when it was fetched.
#pragma once

#include <string_view>

#include "formats/json_value.hpp"

namespace vesko::mojang {

// Libraries: "allow" allows, "disallow" refuses, any other action or none
// leaves the verdict as it was.
bool library_rules_allow(const formats::Value& library, std::string_view os_name);

// Arguments: a missing action, or one that is not a string, allows; a text
// allows exactly when it is "allow".
bool argument_rules_allow(const formats::Value& argument, std::string_view os_name);

}  // namespace vesko::mojang
