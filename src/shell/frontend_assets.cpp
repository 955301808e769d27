/*
 * Finds embedded front-end files by exact key and unpacks each into a buffer of its recorded size.
 * Also maps a key's extension to the Content-Type it is served with.
 */
#include "shell/frontend_assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace vesko::shell {

const AssetFile* FrontendAssets::find(std::string_view key) const {
  // A linear scan: the first entry with exactly this key wins, and keys are case-sensitive.
  for (const auto& file : files) {
    if (file.key == key) return &file;
  }
  return nullptr;
}

Result<std::string> unpack(const AssetFile& file) {
  std::string out(file.size, '\0');
  std::size_t size = out.size();
  auto status = BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &size,
                                        reinterpret_cast<uint8_t*>(out.data()));
  // A decode error and an output whose size differs from the recorded one both count as damage.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || size != file.size) {
    return fail("Embedded asset " + std::string(file.key) + " is damaged");
  }
  return out;
}

std::string_view content_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".wasm", "application/wasm"},
  }};
  // Suffixes are matched in table order and case-sensitively: "/a.css" gets text/css, while
  // "/A.PNG" falls through to application/octet-stream.
  for (const auto& [ext, type] : kTypes) {
    if (key.size() >= ext.size() && key.substr(key.size() - ext.size()) == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace vesko::shell
