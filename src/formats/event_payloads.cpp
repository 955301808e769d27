/*
 * Writes each event payload as compact JSON from its record declaration. Only the exit event has
 * no record: it is a single JSON string.
 */
#include "formats/event_payloads.hpp"

#include "formats/json_writer.hpp"

namespace vesko::formats {

std::string write_java_progress(const JavaProgressPayload& payload) {
  return write_json(payload);
}

std::string write_download_progress(const DownloadProgressPayload& payload) {
  return write_json(payload);
}

std::string write_game_log(const GameLogPayload& payload) {
  return write_json(payload);
}

// Gives `"..."` with the exit text escaped as JSON, and no surrounding object.
std::string write_game_exit(std::string_view exit_text) {
  std::string out;
  append_json_string(out, exit_text);
  return out;
}

}  // namespace vesko::formats
