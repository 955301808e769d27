// Shared pieces of the download tests: digests of expected bodies and the
// progress events a download sent.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/digest.hpp"
#include "core/event_sink.hpp"

namespace vesko::downloader::test {

inline std::string sha1_of(std::string_view bytes) {
  Digest d(Digest::Kind::sha1);
  d.update(bytes);
  return d.hex();
}

// The payloads of the recorded events, each checked to be "download-progress".
inline std::vector<std::string> progress_payloads(const RecordingEventSink& events) {
  std::vector<std::string> out;
  for (const auto& e : events.events()) {
    EXPECT_EQ(e.name, "download-progress");
    out.push_back(e.payload_json);
  }
  return out;
}

}  // namespace vesko::downloader::test
