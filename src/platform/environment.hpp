// Environment variables, read through an interface so that callers can be
// tested with a map instead of the process environment.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vesko::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value; nullopt when it is not set.
  virtual std::optional<std::string> get(std::string_view name) const = 0;
};

// The real process environment.
class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override;
  static const ProcessEnvironment& instance();
};

// A fixed set of variables (tests, and children started with a chosen environment).
class MapEnvironment final : public Environment {
 public:
  MapEnvironment() = default;
  explicit MapEnvironment(std::map<std::string, std::string, std::less<>> vars)
      : vars_(std::move(vars)) {}
  std::optional<std::string> get(std::string_view name) const override;
  void set(std::string name, std::string value) { vars_[std::move(name)] = std::move(value); }

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

}  // namespace vesko::platform
