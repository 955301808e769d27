// Values the shell manages for the commands, looked up by their type. Each
// type is registered once, before the application is built.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "core/result.hpp"

namespace vesko::shell {

class ManagedState {
 public:
  // Fails when a value of this type is already managed.
  template <class T>
  Status manage(T value) {
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)));
    if (!inserted) {
      return fail(std::string("state for type '") + typeid(T).name() +
                  "' is already being managed");
    }
    it->second = std::make_shared<T>(std::move(value));
    return {};
  }

  // The managed value, or nullptr when none of this type was registered.
  template <class T>
  T* get() const {
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace vesko::shell
