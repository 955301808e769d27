// The eleven task commands behind the command table, each as one function
// that decodes its arguments (in table order) and runs the command of its
// module, giving the reply as JSON text or one failure text.
#pragma once

#include <string>

#include "core/result.hpp"
#include "formats/json_value.hpp"
#include "shell/command_table.hpp"

namespace vesko::shell::commands {

using Reply = Result<std::string>;
using Args = formats::Value;

Reply setup_java(const Args& args, const CommandContext& c);
Reply launch_game(const Args& args, const CommandContext& c);
Reply get_modpacks(const Args& args, const CommandContext& c);
Reply check_updates(const Args& args, const CommandContext& c);
Reply launcher_login(const Args& args, const CommandContext& c);
Reply launcher_logout(const Args& args, const CommandContext& c);
Reply download_modpack(const Args& args, const CommandContext& c);
Reply get_launcher_news(const Args& args, const CommandContext& c);
Reply launcher_refresh_session(const Args& args, const CommandContext& c);
Reply download_launcher_update(const Args& args, const CommandContext& c);
Reply get_default_instances_dir(const Args& args, const CommandContext& c);

}  // namespace vesko::shell::commands
