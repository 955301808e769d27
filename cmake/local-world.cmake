# Initial cache for a launcher build whose every outside address is the local
# world (tools/local_world) on this machine's loopback:
#
#   cmake -C cmake/local-world.cmake -S . -B build-local
#
# The world listens on three consecutive ports from the first: the site's
# "www" base, its bare base, and one file host that serves every other service
# under its own path (the same paths as FakeWorld::endpoints() and
# LocalWorld::endpoints(); the world says at start when they differ).
# The program still reads no address from its environment or arguments.
# The addresses are forced at every configure with this file, so a build
# folder always matches the world of its first port.
# Below the system's range of ports for outgoing connections (32768 and up),
# so no client connection holds one of them by chance.
set(VESKO_LOCAL_WORLD_FIRST_PORT 27100 CACHE STRING "First of the local world's three loopback ports")
math(EXPR bare_port "${VESKO_LOCAL_WORLD_FIRST_PORT} + 1")
math(EXPR files_port "${VESKO_LOCAL_WORLD_FIRST_PORT} + 2")
set(files "http://127.0.0.1:${files_port}")

set(VESKO_SITE_WWW_BASE "http://127.0.0.1:${VESKO_LOCAL_WORLD_FIRST_PORT}" CACHE STRING "" FORCE)
set(VESKO_SITE_BARE_BASE "http://127.0.0.1:${bare_port}" CACHE STRING "" FORCE)
set(VESKO_VERSION_METADATA_BASE "${files}" CACHE STRING "" FORCE)
set(VESKO_ASSET_OBJECT_STORE_BASE "${files}/objects" CACHE STRING "" FORCE)
set(VESKO_JAVA_VENDOR_API_BASE "${files}/java-vendor" CACHE STRING "" FORCE)
set(VESKO_FABRIC_META_BASE "${files}/fabric-meta" CACHE STRING "" FORCE)
set(VESKO_FABRIC_MAVEN_BASE "${files}/fabric-maven/" CACHE STRING "" FORCE)
set(VESKO_FORGE_MAVEN_BASE "${files}/forge-maven" CACHE STRING "" FORCE)
set(VESKO_MODRINTH_API_BASE "${files}/modrinth" CACHE STRING "" FORCE)
# The game is told of servers on this machine only.
set(VESKO_NETWORK_DOMAIN "localhost" CACHE STRING "" FORCE)
set(VESKO_GAME_SERVER_ADDRESS "127.0.0.1" CACHE STRING "" FORCE)
set(VESKO_PUBLISHER_API_ROOT "${files}/" CACHE STRING "" FORCE)
set(VESKO_PUBLISHER_SESSION_ROOT "${files}/" CACHE STRING "" FORCE)

set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
# The local world is made of the test kit, so the tests are configured too
# (build only the targets you need: vesko-launcher vesko-local-world).
set(VESKO_BUILD_TESTS ON CACHE BOOL "")
