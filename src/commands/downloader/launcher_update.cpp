/*
 * Builds the self-update's pieces: a per-user folder in the temporary folder, an installer name
 * taken from the URL, and a Windows Script Host script with the installer path quoted into it.
 * download_launcher_update trims the URL, prepares the folder, streams the installer through
 * stream_to_file, then calls start_silent_update. That function writes the script, starts it
 * hidden and spawns a detached thread that later asks the application to exit. The script must be
 * on disk before the host starts, and the exit is scheduled only after it started.
 */
#include "commands/downloader/launcher_update.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "commands/downloader/download_file.hpp"
#include "core/ascii.hpp"
#include "core/os_error.hpp"
#include "core/utf8.hpp"
#include "net/http_client.hpp"
#include "platform/folders.hpp"
#include "platform/private_folder.hpp"
#include "platform/script_host.hpp"

namespace vesko::downloader {

namespace fs = std::filesystem;

namespace {

// The script before and after the installer's string literal (line 5).
constexpr std::string_view kScriptHead =
    "Option Explicit\n"
    "Dim shell, fso, installer, commandLine, localAppData, launcher\n"
    "Set shell = CreateObject(\"WScript.Shell\")\n"
    "Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"
    "installer = ";
// The script's 1200 ms wait is longer than kUpdateExitDelay; a ".msi" installer runs through
// msiexec, anything else with /S, and afterwards the first of the four listed launcher paths that
// exists is started.
constexpr std::string_view kScriptTail =
    "\n"
    "WScript.Sleep 1200\n"
    "If LCase(Right(installer, 4)) = \".msi\" Then\n"
    "  commandLine = \"msiexec.exe /i \" & Quote(installer) & \" /qn /norestart\"\n"
    "Else\n"
    "  commandLine = Quote(installer) & \" /S\"\n"
    "End If\n"
    "shell.Run commandLine, 0, True\n"
    "localAppData = shell.ExpandEnvironmentStrings(\"%LOCALAPPDATA%\")\n"
    "RunFirstExisting Array( _\n"
    "  localAppData & \"\\vesko-launcher\\vesko-launcher.exe\", _\n"
    "  localAppData & \"\\vekso\\vekso.exe\", _\n"
    "  localAppData & \"\\vekso\\vekso-launcher.exe\", _\n"
    "  localAppData & \"\\vekso-launcher\\vekso-launcher.exe\" _\n"
    ")\n"
    "\n"
    "Function Quote(value)\n"
    "  Quote = Chr(34) & value & Chr(34)\n"
    "End Function\n"
    "\n"
    "Sub RunFirstExisting(paths)\n"
    "  Dim path\n"
    "  For Each path In paths\n"
    "    If fso.FileExists(path) Then\n"
    "      shell.Run Quote(path), 1, False\n"
    "      Exit Sub\n"
    "    End If\n"
    "  Next\n"
    "End Sub\n";

// Bytes below 0x20 and DEL count as control bytes; bytes from 0x80 up pass, so UTF-8 names are
// kept.
bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

// The whole content written at once, replacing what the file held.
Status write_whole_file(const fs::path& path, std::string_view content) {
  // O_NOFOLLOW makes the open fail when the script's name is a symbolic link, O_TRUNC drops an
  // older script's content, and mode 0644 is reduced by the umask.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail(os_error_text(errno));
  while (!content.empty()) {
    ssize_t put = ::write(fd, content.data(), content.size());
    // An interrupted write is retried; a write of zero bytes is reported as EIO, so the loop
    // cannot spin.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const int err = put < 0 ? errno : EIO;
      ::close(fd);
      return fail(os_error_text(err));
    }
    content.remove_prefix(static_cast<std::size_t>(put));
  }
  if (::close(fd) != 0) return fail(os_error_text(errno));
  return {};
}

}  // namespace

fs::path update_folder(const platform::Environment& env) {
  // With user id 1000 this is "{temp}/vesko-launcher-updates-1000".
  return platform::temp_dir(env) /
         (std::string(kUpdateFolderName) + "-" + std::to_string(::geteuid()));
}

std::string installer_file_name(std::string_view url) {
  std::string_view name = url;
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  name = name.substr(0, name.find('?'));
  const std::string lower = ascii::lower(name);
  const bool installer_ending = lower.ends_with(".exe") || lower.ends_with(".msi");
  // A backslash, colon or control byte anywhere in the name falls back to kDefaultInstallerName,
  // as a wrong ending does.
  bool plain = name.find_first_of("\\:") == std::string_view::npos;
  for (unsigned char c : name) plain = plain && !is_control(c);
  return installer_ending && plain ? std::string(name) : std::string(kDefaultInstallerName);
}

std::string update_script_text(std::string_view installer) {
  std::string script(kScriptHead);
  script += '"';
  // VBScript escapes a quote inside a string literal by doubling it: a path a"b becomes "a""b".
  for (char c : installer) {
    if (c == '"') script += '"';
    script += c;
  }
  script += '"';
  script += kScriptTail;
  return script;
}

Result<std::string> download_launcher_update(const UpdateApp& app, std::string_view url_arg,
                                             const std::optional<std::string>& sha1) {
  const std::string url(utf8::trim_white_space(url_arg));
  // A URL of only white space is empty after trimming and fails before any folder is made.
  if (url.empty()) return fail("Launcher update URL is empty.");

  const fs::path folder = update_folder(app.env);
  if (auto made = platform::ensure_private_folder(folder); !made)
    return std::move(made).take_error();
  const fs::path installer = folder / installer_file_name(url);

  auto client = net::HttpClient::build(app.client);
  if (!client) return std::move(client).take_error();

  // Trimmed and lower-cased, a blank value is empty and, as for every other
  // download, never matches; only an absent one leaves the installer unchecked.
  StreamedFile file{url, installer, "launcher update", std::nullopt};
  if (sha1) {
    file.sha1 = ascii::lower(utf8::trim_white_space(*sha1));
    // The comparison uses the normalised value, while the mismatch text shows the caller's value
    // as given.
    file.sha1_shown = *sha1;
  }
  if (auto fetched = stream_to_file(app.events, *client, file); !fetched) {
    return std::move(fetched).take_error();
  }
  if (auto started = start_silent_update(app, installer); !started) {
    return std::move(started).take_error();
  }
  return utf8::decode_lossy(installer.string());
}

Status start_silent_update(const UpdateApp& app, const fs::path& installer) {
  // A bare file name has no parent, so the script goes in the current folder.
  const fs::path folder = installer.has_parent_path() ? installer.parent_path() : fs::path(".");
  const fs::path script = folder / kUpdateScriptName;
  const std::string text = update_script_text(utf8::decode_lossy(installer.string()));
  if (auto written = write_whole_file(script, text); !written) {
    return fail("Could not write silent update script: " + written.error());
  }
  if (auto started = platform::start_hidden_script(script, app.env); !started) {
    return fail("Could not start hidden launcher installer: " + started.error());
  }
  try {
    // std::thread stores its own copy of exit_app, so the thread does not depend on the UpdateApp
    // outliving this call.
    std::thread(delayed_app_exit, app.exit_app).detach();
  } catch (const std::system_error&) {
    // The installer is about to replace the launcher's files: leave at once
    // rather than keep them open.
    if (app.exit_app) app.exit_app(0);
  }
  return {};
}

void delayed_app_exit(const std::function<void(int)>& exit_app) {
  std::this_thread::sleep_for(kUpdateExitDelay);
  if (exit_app) exit_app(0);
}

}  // namespace vesko::downloader
