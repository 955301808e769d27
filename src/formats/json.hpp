// The launcher's one JSON stack: records, untyped values and assembled
// objects. Owns reading and writing JSON text; never touches files, the
// network or the window.
//
// Records (LauncherPack, PacksManifest, LoginResponse, ...) are plain structs
// declared once as a table of fields (record_engine.hpp). Each has the
// readers and writers the system uses, for example:
//
//   Result<PacksManifest> manifest = parse_packs_manifest(body);  // bytes: UTF-8 checked
//   if (!manifest) return fail("..." + manifest.error());         // "<text> at line L column C"
//   std::string reply = write_launcher_packs(manifest->packs);    // compact
//
//   Result<LoginResponse> login = read_login_response(text);       // text: valid UTF-8 already
//   std::string pack_json = write_launcher_pack_pretty(pack);      // pack.json, no final line feed
//   sink.emit("java-progress", write_java_progress({"Checking Java..."}));
//
// Readers never return part of a record; a failure is the Result's message,
// with line and column. The bridge's request reader can also give the kind
// and path of a failure (JsonReadFailure). Untyped values and objects
// assembled key by key are in json_value.hpp:
//
//   Value body = Value::object();
//   body.set("nickname", nick);
//   std::string text = write_compact(body);   // keys in byte order
#pragma once

#include "formats/asset_index.hpp"
#include "formats/bridge.hpp"
#include "formats/event_payloads.hpp"
#include "formats/installed_pack.hpp"
#include "formats/json_value.hpp"
#include "formats/launcher_pack.hpp"
#include "formats/login.hpp"
#include "formats/modrinth.hpp"
#include "formats/news.hpp"
#include "formats/packs_manifest.hpp"
