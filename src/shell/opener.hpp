// The opener: hands a folder, file or address to the desktop's default
// handler (GIO: the handler registered for its content type or scheme). It
// never runs the opened file itself. GLib only, no GTK.
#pragma once

#include <string>

#include "core/result.hpp"

namespace vesko::shell {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens a local path with its default handler; does not wait for it.
  virtual Status open_path(const std::string& path) = 0;
  // Opens an address (already checked against the URL scope).
  virtual Status open_url(const std::string& url) = 0;
  // Shows the item in the file manager (its folder, opened).
  virtual Status reveal_item_in_dir(const std::string& path) = 0;
};

class GioOpener final : public Opener {
 public:
  Status open_path(const std::string& path) override;
  Status open_url(const std::string& url) override;
  Status reveal_item_in_dir(const std::string& path) override;
};

}  // namespace vesko::shell
