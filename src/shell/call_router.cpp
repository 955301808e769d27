#include "shell/call_router.hpp"

namespace vesko::shell {

void CallRouter::handle(std::string, std::string) {}
void CallRouter::open_external(const std::string&) {}

}  // namespace vesko::shell
