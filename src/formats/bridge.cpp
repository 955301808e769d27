/*
 * Reads and writes the bridge's records through the shared record engine. The game's request is
 * read as raw bytes, with UTF-8 checked and optional failure details, and the service's reply is
 * read as text.
 */
#include "formats/bridge.hpp"

namespace vesko::formats {

// Passes `failure` straight through, so a caller that gives one also gets the path of the value
// that failed, as well as the Result's message.
Result<JoinTokenRequest> read_join_token_request(std::string_view bytes, JsonReadFailure* failure) {
  return read_json<JoinTokenRequest>(bytes, InputMode::bytes, failure);
}

Result<JoinTokenResponse> read_join_token_response(std::string_view text) {
  return read_json<JoinTokenResponse>(text, InputMode::text);
}

std::string write_join_token_response(const JoinTokenResponse& response) {
  return write_json(response);
}

std::string write_bridge_error(const BridgeErrorResponse& response) {
  return write_json(response);
}

}  // namespace vesko::formats
