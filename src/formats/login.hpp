// The account service's replies and what the page receives from a sign-in:
// LoginUser and LoginResponse (read only), LauncherProfile and
// LauncherSession (written only).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "formats/record_engine.hpp"

namespace vesko::formats {

struct LoginUser {
  std::string id;
  std::string nickname;
  std::string email;
  std::string role;
  std::optional<std::string> avatar_url;
  std::optional<std::string> skin_url;
  std::optional<std::string> skin_model;
  std::string privilege;
  std::int32_t privilege_level = 0;
};

// The defaults of LoginUser: e-mail "", role "USER", privilege level 0.
std::string default_user_email();
std::int32_t default_user_privilege_level();
// The default role, "USER".
std::string default_user_role();
// The default privilege, "Игрок" (the Russian word for player) as its ten
// UTF-8 bytes.
std::string default_user_privilege();

template <>
struct RecordDecl<LoginUser> {
  static constexpr std::string_view name = "LoginUser";
  static constexpr auto fields = std::make_tuple(
      required_field("id", &LoginUser::id), required_field("nickname", &LoginUser::nickname),
      defaulted_field("email", &LoginUser::email, &default_user_email),
      defaulted_field("role", &LoginUser::role, &default_user_role),
      optional_field("avatarUrl", &LoginUser::avatar_url),
      optional_field("skinUrl", &LoginUser::skin_url),
      optional_field("skinModel", &LoginUser::skin_model),
      defaulted_field("privilege", &LoginUser::privilege, &default_user_privilege),
      defaulted_field("privilegeLevel", &LoginUser::privilege_level,
                      &default_user_privilege_level));
};

struct LoginResponse {
  std::optional<LoginUser> user;
  std::optional<std::string> launcher_session;
  std::optional<std::string> error;
};

template <>
struct RecordDecl<LoginResponse> {
  static constexpr std::string_view name = "LoginResponse";
  static constexpr auto fields =
      std::make_tuple(optional_field("user", &LoginResponse::user),
                      optional_field("launcherSession", &LoginResponse::launcher_session),
                      optional_field("error", &LoginResponse::error));
};

struct LauncherProfile {
  std::string id;
  std::string username;
  std::string email;
  std::string role;
  std::optional<std::string> avatar_url;
  std::optional<std::string> skin_url;
  std::string skin_model;
  std::string privilege;
  std::int32_t privilege_level = 0;
};

template <>
struct RecordDecl<LauncherProfile> {
  static constexpr std::string_view name = "LauncherProfile";
  static constexpr auto fields =
      std::make_tuple(required_field("id", &LauncherProfile::id),
                      required_field("username", &LauncherProfile::username),
                      required_field("email", &LauncherProfile::email),
                      required_field("role", &LauncherProfile::role),
                      optional_field("avatarUrl", &LauncherProfile::avatar_url),
                      optional_field("skinUrl", &LauncherProfile::skin_url),
                      required_field("skinModel", &LauncherProfile::skin_model),
                      required_field("privilege", &LauncherProfile::privilege),
                      required_field("privilegeLevel", &LauncherProfile::privilege_level));
};

struct LauncherSession {
  LauncherProfile user;
  std::string token;
};

template <>
struct RecordDecl<LauncherSession> {
  static constexpr std::string_view name = "LauncherSession";
  static constexpr auto fields = std::make_tuple(required_field("user", &LauncherSession::user),
                                                 required_field("token", &LauncherSession::token));
};

// The whole reply body of the login or session request, as text (valid
// UTF-8 already: decode the body lossily before calling).
Result<LoginResponse> read_login_response(std::string_view text);
// Element readers: the value of `user` (null gives an absent user), and one
// LoginUser.
std::optional<LoginUser> read_optional_login_user(JsonReader& reader);
LoginUser read_login_user(JsonReader& reader);

// The compact reply of launcher_login and launcher_refresh_session.
std::string serialize_launcher_session(const LauncherSession& session);
// Appends one compact profile object.
void write_launcher_profile(std::string& out, const LauncherProfile& profile);

}  // namespace vesko::formats
