// The payloads of the events to the page, each written as compact JSON into
// a fresh text ready for EventSink::emit:
//   sink.emit("download-progress", write_download_progress({done, total}));
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/record_engine.hpp"

namespace vesko::formats {

// "java-progress"
struct JavaProgressPayload {
  std::string status;
};

template <>
struct RecordDecl<JavaProgressPayload> {
  static constexpr std::string_view name = "JavaProgressPayload";
  static constexpr auto fields =
      std::make_tuple(required_field("status", &JavaProgressPayload::status));
};

// "download-progress": the only snake-case keys of the system.
struct DownloadProgressPayload {
  std::uint64_t downloaded_bytes = 0;
  std::uint64_t total_bytes = 0;  // 0 when the length is not known
};

template <>
struct RecordDecl<DownloadProgressPayload> {
  static constexpr std::string_view name = "DownloadProgressPayload";
  static constexpr auto fields = std::make_tuple(
      required_field("downloaded_bytes", &DownloadProgressPayload::downloaded_bytes),
      required_field("total_bytes", &DownloadProgressPayload::total_bytes));
};

// "minecraft-log"
struct GameLogPayload {
  std::string message;
};

template <>
struct RecordDecl<GameLogPayload> {
  static constexpr std::string_view name = "GameLogPayload";
  static constexpr auto fields =
      std::make_tuple(required_field("message", &GameLogPayload::message));
};

std::string write_java_progress(const JavaProgressPayload& payload);
std::string write_download_progress(const DownloadProgressPayload& payload);
std::string write_game_log(const GameLogPayload& payload);
// "minecraft-exit": the exit text as one bare JSON string.
std::string write_game_exit(std::string_view exit_text);

}  // namespace vesko::formats
