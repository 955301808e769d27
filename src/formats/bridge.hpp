// The game auth bridge's records: JoinTokenRequest (the game's request body,
// read only), JoinTokenResponse (the join-token service's reply, read and
// written back to the game) and BridgeErrorResponse (a refusal, written only).
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "formats/json_failure.hpp"
#include "formats/record_engine.hpp"

namespace vesko::formats {

struct JoinTokenRequest {
  std::string nickname;
};

template <>
struct RecordDecl<JoinTokenRequest> {
  static constexpr std::string_view name = "JoinTokenRequest";
  static constexpr auto fields =
      std::make_tuple(required_field("nickname", &JoinTokenRequest::nickname));
};

struct JoinTokenResponse {
  std::string token;
  std::string expires_at;  // as the service wrote it; never interpreted
};

template <>
struct RecordDecl<JoinTokenResponse> {
  static constexpr std::string_view name = "JoinTokenResponse";
  static constexpr auto fields =
      std::make_tuple(required_field("token", &JoinTokenResponse::token),
                      required_field("expiresAt", &JoinTokenResponse::expires_at));
};

struct BridgeErrorResponse {
  std::string error;
};

template <>
struct RecordDecl<BridgeErrorResponse> {
  static constexpr std::string_view name = "BridgeErrorResponse";
  static constexpr auto fields =
      std::make_tuple(required_field("error", &BridgeErrorResponse::error));
};

// The whole request body as received (keys and nickname must be UTF-8).
// `failure`, when given, receives the kind and the path of a failed read
// (failure->text_with_path() gives "nickname: invalid type: ...").
Result<JoinTokenRequest> read_join_token_request(std::string_view bytes,
                                                 JsonReadFailure* failure = nullptr);
// The join-token service's reply body, as text.
Result<JoinTokenResponse> read_join_token_response(std::string_view text);
std::string write_join_token_response(const JoinTokenResponse& response);
std::string write_bridge_error(const BridgeErrorResponse& response);

}  // namespace vesko::formats
