// Paths the page hands to the opener and path plugins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <string>
#include <vector>

#include "shell/command_args.hpp"
#include "shell/plugin_table.hpp"
#include "support/temp_dir.hpp"

namespace vesko::shell {
namespace {

using formats::Value;

// Records every request and reports success, so the test can see whether a command reached the
// opener.
class RecordingOpener final : public Opener {
 public:
  Status open_path(const std::string& path) override {
    asked.push_back(path);
    return {};
  }
  Status open_url(const std::string& url) override {
    asked.push_back(url);
    return {};
  }
  Status reveal_item_in_dir(const std::string& path) override {
    asked.push_back(path);
    return {};
  }
  std::vector<std::string> asked;
};

TEST(PluginPaths, APathHoldingANulIsRefusedNeverShortened) {
  RecordingOpener opener;
  AccessAuthority authority({}, {});
  PluginTable table;
  add_opener_plugin(table, opener, authority);
  add_path_plugin(table);
  // A 15-byte string with a NUL after "/tmp"; a consumer of C strings would see only "/tmp".
  const std::string cut("/tmp\0/elsewhere", 15);
  // Builds an argument object from key and value pairs.
  auto with = [&](std::initializer_list<std::pair<const char*, Value>> keys) {
    Value args = Value::object();
    for (const auto& [key, value] : keys) args.set(key, value);
    return args;
  };
  struct Case {
    const char* command;
    Value args;
    const char* key;
  };
  // Covers every path-taking command of both plugins, including paths nested in an array for join
  // and resolve.
  const Case cases[] = {
      {"plugin:opener|open_path", with({{"path", Value(cut)}}), "path"},
      {"plugin:opener|reveal_item_in_dir", with({{"path", Value(cut)}}), "path"},
      {"plugin:path|basename", with({{"path", Value(cut)}}), "path"},
      {"plugin:path|dirname", with({{"path", Value(cut)}}), "path"},
      {"plugin:path|extname", with({{"path", Value(cut)}}), "path"},
      {"plugin:path|is_absolute", with({{"path", Value(cut)}}), "path"},
      {"plugin:path|normalize", with({{"path", Value(cut)}}), "path"},
      {"plugin:path|join", with({{"paths", Value(Value::Array{Value("/a"), Value(cut)})}}),
       "paths"},
      {"plugin:path|resolve", with({{"paths", Value(Value::Array{Value(cut)})}}), "paths"},
      {"plugin:path|resolve_directory", with({{"directory", Value("home")}, {"path", Value(cut)}}),
       "path"},
  };
  for (const Case& c : cases) {
    Result<Value> reply = table.at(c.command)(c.args);
    ASSERT_FALSE(reply.ok()) << c.command;
    // The command's own name is the part after '|', for example "open_path" from
    // "plugin:opener|open_path".
    const std::string name = std::string(c.command).substr(std::string(c.command).find('|') + 1);
    EXPECT_EQ(reply.error(), "invalid args `" + std::string(c.key) + "` for command `" + name +
                                 "`: " + std::string(kNulInPath));
  }
  // Every refusal happened before the opener was called.
  EXPECT_TRUE(opener.asked.empty());
  // The same paths without the NUL go through.
  EXPECT_TRUE(table.at("plugin:opener|open_path")(with({{"path", Value("/tmp")}})).ok());
  EXPECT_EQ(opener.asked, std::vector<std::string>{"/tmp"});
}

TEST(PluginPaths, ResolveFailsWithATextWhenTheCurrentFolderIsGone) {
  PluginTable table;
  add_path_plugin(table);
  const std::filesystem::path before = std::filesystem::current_path();
  vesko::testing::TempDir dir;
  std::filesystem::create_directory(dir / "gone");
  // The test enters a folder and then removes it, so the process's current folder no longer exists
  // and resolving the relative "a" cannot succeed.
  ASSERT_EQ(::chdir((dir / "gone").c_str()), 0);
  std::filesystem::remove(dir / "gone");
  Value args = Value::object();
  args.set("paths", Value(Value::Array{Value("a")}));
  Result<Value> reply = table.at("plugin:path|resolve")(args);
  // The old folder is restored before any assertion, so a failure does not leave the process in a
  // deleted folder.
  ASSERT_EQ(::chdir(before.c_str()), 0);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(),
            "could not resolve the current folder: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vesko::shell
