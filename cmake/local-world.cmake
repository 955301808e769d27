# Initial cache for a launcher build whose every outside address is the local
# world (tools/local_world) on this machine's loopback:
#
#   cmake -C cmake/local-world.cmake -S . -B build-local
#
# The world's ten services sit on consecutive ports from the first, in this
# order: site (www), site (bare), publisher, asset store, Java vendor, Fabric
# metadata, Fabric repository, Forge repository, mod repository, file host.
# The program still reads no address from its environment or arguments.
# Below the system's range of ports for outgoing connections (32768 and up),
# so no client connection holds one of them by chance.
set(VESKO_LOCAL_WORLD_FIRST_PORT 27100 CACHE STRING "First of the local world's ten loopback ports")
set(first ${VESKO_LOCAL_WORLD_FIRST_PORT})
foreach(i RANGE 0 9)
  math(EXPR port "${first} + ${i}")
  set(world_${i} "http://127.0.0.1:${port}")
endforeach()

set(VESKO_SITE_WWW_BASE "${world_0}" CACHE STRING "")
set(VESKO_SITE_BARE_BASE "${world_1}" CACHE STRING "")
set(VESKO_VERSION_METADATA_BASE "${world_2}" CACHE STRING "")
set(VESKO_ASSET_OBJECT_STORE_BASE "${world_3}" CACHE STRING "")
set(VESKO_JAVA_VENDOR_API_BASE "${world_4}" CACHE STRING "")
set(VESKO_FABRIC_META_BASE "${world_5}" CACHE STRING "")
set(VESKO_FABRIC_MAVEN_BASE "${world_6}/" CACHE STRING "")
set(VESKO_FORGE_MAVEN_BASE "${world_7}" CACHE STRING "")
set(VESKO_MODRINTH_API_BASE "${world_8}" CACHE STRING "")
# The game is told of servers on this machine only.
set(VESKO_NETWORK_DOMAIN "localhost" CACHE STRING "")
set(VESKO_GAME_SERVER_ADDRESS "127.0.0.1" CACHE STRING "")
set(VESKO_PUBLISHER_API_ROOT "${world_2}/" CACHE STRING "")
set(VESKO_PUBLISHER_SESSION_ROOT "${world_2}/" CACHE STRING "")

set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
# The local world is made of the test kit, so the tests are configured too
# (build only the targets you need: vesko-launcher vesko-local-world).
set(VESKO_BUILD_TESTS ON CACHE BOOL "")
