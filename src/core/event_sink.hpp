// How long-running commands report progress without knowing about the
// window: the shell implements EventSink by emitting to the page; tests use
// RecordingEventSink. A failed emit never fails a command, so emit() returns
// nothing.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesko {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // `payload_json` is the event's payload, already written as compact JSON.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

// Drops every event (for callers with no window).
class NullEventSink final : public EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

// Keeps every event in order; thread-safe.
class RecordingEventSink final : public EventSink {
 public:
  struct Event {
    std::string name;
    std::string payload_json;
  };
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), std::move(payload_json)});
  }
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

}  // namespace vesko
