// The web front end compiled into the program: every file of its build output
// under its "/"-prefixed key, each stored Brotli-compressed, plus the Content
// Security Policy hash-source of the page's script. The table itself is
// generated at build time (tools/embed_frontend.cpp); this module only finds
// and unpacks entries. No GTK here.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace vesko::shell {

struct AssetFile {
  std::string_view key;                   // "/index.html"
  std::span<const unsigned char> brotli;  // the compressed bytes (constant data)
  std::size_t size;                       // the unpacked size
};

struct FrontendAssets {
  std::span<const AssetFile> files;
  // 'sha256-...' hash-sources of the page's scripts (one for a normal build).
  std::vector<std::string> global_script_hashes;
  // Hashes of inline scripts by page key: empty.
  std::map<std::string, std::vector<std::string>> page_script_hashes;

  // The entry under `key`, or nullptr.
  const AssetFile* find(std::string_view key) const;
};

// The table built into this program.
FrontendAssets embedded_frontend_assets();

// The unpacked bytes of one entry.
Result<std::string> unpack(const AssetFile& file);

// The Content-Type served for a key, by its extension.
std::string_view content_type_for(std::string_view key);

}  // namespace vesko::shell
