/*
 * Maps each opener request onto GIO's default-handler launch. A local path becomes a file URI
 * first, an address is passed through as given, and a reveal opens the folder that contains the
 * item. A GIO failure comes back as its error message.
 */
#include "shell/opener.hpp"

#include <gio/gio.h>

#include <filesystem>

namespace vesko::shell {

namespace {

Status launch_default_for_uri(const char* uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri, nullptr, &error)) return {};
  // GIO can fail without setting an error; "no handler" is the text in that case.
  std::string message = error != nullptr ? error->message : "no handler";
  if (error != nullptr) g_error_free(error);
  return fail(message);
}

}  // namespace

Status GioOpener::open_path(const std::string& path) {
  // A relative path resolves against the current folder.
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  Status opened = launch_default_for_uri(uri);
  // The URI from g_file_get_uri is owned by the caller and freed with g_free, and the GFile is
  // released with g_object_unref, both after the launch has used them.
  g_free(uri);
  g_object_unref(file);
  return opened;
}

Status GioOpener::open_url(const std::string& url) {
  return launch_default_for_uri(url.c_str());
}

Status GioOpener::reveal_item_in_dir(const std::string& path) {
  std::filesystem::path target(path);
  std::error_code ec;
  if (!std::filesystem::exists(target, ec)) return fail("No such file or directory: " + path);
  // A folder opens as itself, and anything else opens its parent: /a/b.txt opens /a. If
  // is_directory fails it returns false, so the parent is chosen.
  return open_path(std::filesystem::is_directory(target, ec) ? path
                                                             : target.parent_path().string());
}

}  // namespace vesko::shell
