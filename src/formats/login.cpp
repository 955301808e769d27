/*
 * Thin entry points over the record engine for the sign-in formats. The default makers fill
 * LoginUser's defaulted fields when their keys are missing, the readers decode a whole reply or
 * one element, and the writers emit compact JSON.
 */
#include "formats/login.hpp"

namespace vesko::formats {

std::string default_user_email() {
  return {};
}

std::int32_t default_user_privilege_level() {
  return 0;
}

std::string default_user_role() {
  return "USER";
}

std::string default_user_privilege() {
  // Used only when the `privilege` key is absent from a LoginUser object, or when a positional
  // array ends before it.
  return "\xD0\x98\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA";
}

Result<LoginResponse> read_login_response(std::string_view text) {
  // Text mode, unlike the byte-mode parsers of the other formats.
  return read_json<LoginResponse>(text, InputMode::text);
}

std::optional<LoginUser> read_optional_login_user(JsonReader& reader) {
  return read_element<std::optional<LoginUser>>(reader);
}

LoginUser read_login_user(JsonReader& reader) {
  return read_element<LoginUser>(reader);
}

std::string serialize_launcher_session(const LauncherSession& session) {
  return write_json(session);
}

void write_launcher_profile(std::string& out, const LauncherProfile& profile) {
  // Appends to `out` without clearing it.
  append_json(out, profile);
}

}  // namespace vesko::formats
