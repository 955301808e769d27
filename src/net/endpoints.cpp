/*
 * Builds the production address record once from values fixed at build time and forms request
 * addresses by appending paths to its bases. Each helper only concatenates, so a base must not end
 * in a slash.
 */
#include "net/endpoints.hpp"

#include <string_view>

namespace vesko::net {
namespace {

// A base named in full by the build, else the one formed from the domain.
std::string site_base(std::string_view configured, std::string_view from_domain) {
  // An empty configured value means the build named no full base, so the one formed from the
  // domain is used.
  return std::string(configured.empty() ? from_domain : configured);
}

}  // namespace

const Endpoints& Endpoints::production() {
  // A function-local static is built once on first call, even when several threads call at once.
  static const Endpoints endpoints{
      .site_bases = {site_base(VESKO_SITE_WWW_BASE, "https://www." VESKO_NETWORK_DOMAIN),
                     site_base(VESKO_SITE_BARE_BASE, "https://" VESKO_NETWORK_DOMAIN)},
      .version_metadata_base = VESKO_VERSION_METADATA_BASE,
      .asset_object_store_base = VESKO_ASSET_OBJECT_STORE_BASE,
      .java_vendor_api_base = VESKO_JAVA_VENDOR_API_BASE,
      .fabric_meta_base = VESKO_FABRIC_META_BASE,
      .fabric_maven_base = VESKO_FABRIC_MAVEN_BASE,
      .forge_maven_base = VESKO_FORGE_MAVEN_BASE,
      .modrinth_api_base = VESKO_MODRINTH_API_BASE,
  };
  return endpoints;
}

std::string version_manifest_url(const Endpoints& endpoints) {
  return endpoints.version_metadata_base + std::string(kVersionManifestPath);
}

std::string asset_object_url(const Endpoints& endpoints, std::string_view hash) {
  std::string url = endpoints.asset_object_store_base;
  // For hash "3f9a0c" this gives base + "/3f/3f9a0c"; a hash shorter than two characters is used
  // whole for the first part.
  url.append("/").append(hash.substr(0, 2)).append("/").append(hash);
  return url;
}

}  // namespace vesko::net
