// What the Windows build of the launcher carries in its program file and its
// installer settings. Linux uses none of it (the window icon comes from the
// application context, the program has no resource section and no
// installer); it is kept here as data so that a Windows backend and the
// packaging step have one source for it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/launcher_version.hpp"

namespace vesko::platform::windows {

// The program file's icon group and the sizes of its images, in stored order.
inline constexpr uint16_t kIconGroupId = 32512;
inline constexpr std::array<uint16_t, 6> kIconGroupSizes{32, 16, 24, 48, 64, 256};
inline constexpr uint16_t kIconBitsPerPixel = 32;

// The version block: fixed file and product version of the launcher's
// version and 0, an application, no flags; one string table.
struct VersionBlock {
  std::array<uint16_t, 4> file_version;
  std::array<uint16_t, 4> product_version;
  uint32_t file_os;               // VOS_NT_WINDOWS32
  uint32_t file_type;             // VFT_APP
  uint32_t file_flags;            // none
  std::string_view string_table;  // language neutral, Unicode code page
  std::string_view company_name, file_description, file_version_text, product_name,
      product_version_text;
};
inline constexpr std::array<uint16_t, 4> kFixedVersion{kLauncherVersionMajor, kLauncherVersionMinor,
                                                       kLauncherVersionPatch, 0};
inline constexpr VersionBlock kVersionBlock{kFixedVersion,
                                            kFixedVersion,
                                            0x40004,
                                            0x1,
                                            0,
                                            "000004b0",
                                            "quorrel",
                                            "vesko-launcher",
                                            kLauncherVersion,
                                            "vesko-launcher",
                                            kLauncherVersion};

// The application manifest: common controls version 6, nothing else.
inline constexpr std::string_view kApplicationManifest =
    R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)"
    R"(<dependency><dependentAssembly><assemblyIdentity type="win32" )"
    R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="*" )"
    R"(publicKeyToken="6595b64144ccf1df" language="*"/></dependentAssembly></dependency>)"
    R"(</assembly>)";

// Installer packaging settings.
struct PackagingSettings {
  bool active;
  std::array<std::string_view, 5> icons;
  std::string_view webview_install_mode;  // the runtime's bootstrapper, silently
  bool allow_downgrades;
  bool updater_artifacts;
};
inline constexpr PackagingSettings kPackaging{
    true,
    {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
     "icons/icon.ico"},
    "downloadBootstrapper (silent)",
    true,
    false};

}  // namespace vesko::platform::windows
